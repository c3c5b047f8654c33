/* Converting WPG pictures inside a program: libvswpgconv.so, the converter of `wpgconv` behind a C
   interface. A picture is opened from a path or from bytes in memory; it tells the facts that
   `wpgconv info` shows, and converts to SVG, PNG or PDF into memory or into a file, or renders to
   RGBA pixels. Options are those of `wpgconv convert`, by the same names; statuses and messages are
   the ones wpgconv reports.

   Build: cc prog.c $(pkg-config --cflags --libs vswpgconv), or with CMake
   find_package(vswpg COMPONENTS vswpgconv) and the target vswpg::vswpgconv.

   Threads: every function may be called from any thread. One picture or one options object is
   used by one thread at a time; separate pictures convert in separate threads at once. The
   colour maps of level-1 pictures write the filter's one working palette (docs/library.md): it
   is put back to the default one before a conversion starts while no other conversion of the
   process is running, so one conversion at a time gives wpgconv's colours; conversions at the same
   time may see each other's colour maps, as streams of the filter do.

   Memory: what a function hands out (a buffer of bytes or pixels) is freed with vswpg_free; a
   picture with vswpg_close, options with vswpg_options_free. Strings a picture or options object
   returns stay valid until the next call on that object. */
#ifndef VSWPG_CONVERT_H
#define VSWPG_CONVERT_H

#include <stddef.h>
#include <stdint.h>

#if defined(VSWPG_CONV_BUILDING) && defined(__GNUC__)
#define VSWPG_CONV_API __attribute__((visibility("default")))
#else
#define VSWPG_CONV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* How a call ended. The values stay as they are; later versions may add new ones at the end. */
typedef enum vswpg_status {
    VSWPG_OK = 0,
    VSWPG_PARTIAL = 1,        /* written, but the file ends before the picture does (the message warns) */
    VSWPG_UNREADABLE = 2,     /* the file cannot be opened or read */
    VSWPG_REFUSED = 3,        /* not a WPG picture the filter reads: not one, protected, an unknown kind */
    VSWPG_NO_PICTURE = 4,     /* nothing to draw */
    VSWPG_UNSUPPORTED = 5,    /* the picture holds what is not converted, or asks what cannot be done */
    VSWPG_TRUNCATED = 6,      /* the file ends before the picture does, with the option strict */
    VSWPG_BOUND = 7,          /* a bound was reached; the message names the option that raises it */
    VSWPG_NO_SUCH_PAGE = 8,   /* the page asked for is not in the picture */
    VSWPG_OUT_OF_MEMORY = 9,  /* the machine's memory ran out */
    VSWPG_OUTPUT_FAILED = 10, /* the output could not be written (in the system's words) */
    VSWPG_UNAVAILABLE = 11,   /* this build does not write the format */
    VSWPG_USAGE = 12          /* the request is wrong: an unknown option or a value out of range, an
                                 output that would replace the picture; nothing was read or written */
} vswpg_status;

/* The exit status wpgconv ends with for a status: 0 (ok, partial), 2 (usage), else 1. */
VSWPG_CONV_API int vswpg_exit_status(vswpg_status status);
/* A short name of the status ("ok", "partial", "unreadable", ...); "unknown" for other values. */
VSWPG_CONV_API const char *vswpg_status_name(vswpg_status status);
/* The library's version, "MAJOR.MINOR.PATCH". */
VSWPG_CONV_API const char *vswpg_version(void);

/* ---- options: those of `wpgconv convert`, by name, as text ----

   Names (without the dashes): format (svg, png, pdf), scale, dpi, width, height, background
   (none, white, black, #RRGGBB, #RGB), page (a number from 1; "all" for a PDF), type (the
   file-type number to open with), strict ("1" or "", on; "0", off), compression (0-9),
   max-output, max-pixels, max-pages, max-bitmap-pixels, max-elements; and threads (what a PNG
   draws in; 0: the machine's cores), which has no option on the command line. A value is
   checked when it is set, against the others already set, with wpgconv's words: "--scale needs a
   number above 0 and at most 100, not '0'". A NULL value takes the option away again. */
typedef struct vswpg_options vswpg_options;

/* Options as wpgconv's defaults; NULL when memory runs out. */
VSWPG_CONV_API vswpg_options *vswpg_options_new(void);
VSWPG_CONV_API void vswpg_options_free(vswpg_options *options);
/* VSWPG_OK, or VSWPG_USAGE with the reason in vswpg_options_error; the options are then as they
   were before the call. */
VSWPG_CONV_API vswpg_status vswpg_options_set(vswpg_options *options, const char *name, const char *value);
/* The reason of the last refused vswpg_options_set, else "". */
VSWPG_CONV_API const char *vswpg_options_error(const vswpg_options *options);

/* ---- pictures ---- */
typedef struct vswpg_picture vswpg_picture;

/* Opens the picture at path ("-": standard input, read into memory), or a copy of size bytes at
   data, called name in messages (NULL: "-"). The result is NULL only when memory runs out;
   otherwise check vswpg_status_of: a picture that could not be opened says why, and every
   later call on it returns that status again. The path is read when the picture is converted:
   the file must stay until then. */
VSWPG_CONV_API vswpg_picture *vswpg_open_file(const char *path);
VSWPG_CONV_API vswpg_picture *vswpg_open_memory(const void *data, size_t size, const char *name);
VSWPG_CONV_API void vswpg_close(vswpg_picture *picture);

/* The status of the picture's last call, and its message: the line wpgconv prints on standard
   error without the leading "wpgconv: ", e.g. "pic.wpg: not a WPG file (...)" or, for
   VSWPG_PARTIAL, "pic.wpg: warning: ..."; "" for VSWPG_OK. */
VSWPG_CONV_API vswpg_status vswpg_status_of(const vswpg_picture *picture);
VSWPG_CONV_API const char *vswpg_message(const vswpg_picture *picture);

/* The facts of `wpgconv info`. Set size to sizeof(vswpg_facts) before the call: a later version
   that adds fields fills only the fields that size holds. */
typedef struct vswpg_facts {
    size_t size;
    int level;               /* of the format: 1 or 2 */
    int32_t file_type;       /* the number it was opened with (1507, or 5001 without a header) */
    int bitmap;              /* 1: a bitmap picture; 0: a vector picture */
    double width, height;    /* a vector picture's frame in its units; a bitmap's pixels */
    uint32_t units_x, units_y; /* units an inch of a vector picture; 0 for a bitmap */
    uint32_t bits_per_pixel; /* of a bitmap picture; 0 for a vector one */
    uint64_t pages;          /* those the option page takes, at least 1 */
} vswpg_facts;

/* Reads the picture once (the result is kept) and fills facts. */
VSWPG_CONV_API vswpg_status vswpg_info(vswpg_picture *picture, vswpg_facts *facts);
/* The text of `wpgconv info` (lines, each ending in a newline) and of `wpgconv info --json` (one
   object and a newline); NULL when the picture cannot be read (see vswpg_message). */
VSWPG_CONV_API const char *vswpg_info_text(vswpg_picture *picture);
VSWPG_CONV_API const char *vswpg_info_json(vswpg_picture *picture);

/* ---- conversion (options may be NULL: wpgconv's defaults) ---- */

/* Into memory: the output's bytes in *data (size *size), to free with vswpg_free; the option format
   must be set. On any status but VSWPG_OK and VSWPG_PARTIAL, *data is NULL and *size 0. */
VSWPG_CONV_API vswpg_status vswpg_convert_to_memory(vswpg_picture *picture, const vswpg_options *options,
                                                    void **data, size_t *size);

/* Into the file out_path, as `wpgconv convert FILE OUT` writes it: the format from the option
   format or from the extension (.svg, .png, .pdf); written into a temporary file beside it that
   replaces it only when the picture is complete, so nothing is left half-written; an OUT that is
   the picture itself, or any WPG picture or name ending in .wpg, is refused (VSWPG_USAGE). */
VSWPG_CONV_API vswpg_status vswpg_convert_to_file(vswpg_picture *picture, const vswpg_options *options,
                                                  const char *out_path);

/* The picture's pixels, as its PNG holds them: *width x *height pixels of 4 bytes, red, green,
   blue and alpha (not premultiplied), rows top down, *stride (width x 4) bytes apart, in *pixels, to
   free with vswpg_free. The option format is ignored; every other one applies (background none
   gives a transparent ground). */
VSWPG_CONV_API vswpg_status vswpg_render_rgba(vswpg_picture *picture, const vswpg_options *options,
                                              uint8_t **pixels, uint32_t *width, uint32_t *height,
                                              size_t *stride);

/* Frees what vswpg_convert_to_memory or vswpg_render_rgba handed out; NULL is ignored. */
VSWPG_CONV_API void vswpg_free(void *data);

/* Hands back the caches the drawing keeps for the whole process (Cairo's fonts, fontconfig's
   configuration), for a program that checks itself for leaks at its end: call it last, when no
   conversion runs and none will, and only in a program that uses Cairo and fontconfig no more
   itself. A program that just ends need not call it. */
VSWPG_CONV_API void vswpg_release_caches(void);

#ifdef __cplusplus
}
#endif

#endif
