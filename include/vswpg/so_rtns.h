/* Output routines: the host installs them in the Proc by ID; the filter reports everything it reads
   by calling them. Every call passes the two user words (VwSetUser) last. */
#ifndef VSWPG_SO_RTNS_H
#define VSWPG_SO_RTNS_H

#include <stdint.h>

#include "vswpg/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Proc Proc;

/* The slot type. A host casts its routine, of the call form of its ID below, to this type. */
typedef void (*SoRtn)(void);

#define SO_FIRST_ID 1
#define SO_LAST_ID 65
#define SO_COUNT 65

/* IDs the filter calls. */
enum {
    SO_BREAK = 13,
    SO_SECTION_KIND = 26,
    SO_GIVE_UP = 29,
    SO_BITMAP_HEADER = 36,
    SO_PALETTE_BEGIN = 37,
    SO_PALETTE_ENTRY = 38,
    SO_PALETTE_END = 39,
    SO_SCAN_LINE = 40,
    SO_VECTOR_HEADER = 51,
    SO_DRAW_OBJECT = 52,
    SO_DRAW_ATTR = 53
};

/* Break codes passed to SO_BREAK. */
enum {
    SO_BREAK_END = 2,       /* end of the picture */
    SO_BREAK_SCAN_LINE = 8, /* after a scan line */
    SO_BREAK_OBJECT = 10    /* after a drawn vector object */
};

/* Section kinds passed to SO_SECTION_KIND. */
enum { SO_SECTION_BITMAP = 4, SO_SECTION_VECTOR = 6 };

/* Call forms, by ID. Results other than SO_BREAK's are ignored. */
/* SO_BREAK: code, 0. A result non-zero asks the reader to end the current VwStreamRead call. */
typedef int32_t (*SoBreakFn)(int32_t code, int32_t zero, uint32_t user1, uint32_t user2);
/* SO_SECTION_KIND (kind), SO_GIVE_UP (1). */
typedef int32_t (*SoValueFn)(int32_t value, uint32_t user1, uint32_t user2);
/* SO_BITMAP_HEADER, SO_VECTOR_HEADER (a WpgBitmapHeader or WpgVectorHeader), SO_SCAN_LINE (the line
   buffer). The address is valid only during the call. */
typedef int32_t (*SoAddressFn)(const void *data, uint32_t user1, uint32_t user2);
/* SO_PALETTE_BEGIN, SO_PALETTE_END. */
typedef int32_t (*SoNoArgFn)(uint32_t user1, uint32_t user2);
/* SO_PALETTE_ENTRY: red, green, blue, each 0 to 255. */
typedef int32_t (*SoPaletteEntryFn)(int32_t red, int32_t green, int32_t blue, uint32_t user1,
                                    uint32_t user2);
/* SO_DRAW_OBJECT, SO_DRAW_ATTR: code, payload size in bytes, payload (null when the size is 0). */
typedef int32_t (*SoDrawFn)(int32_t code, int32_t size, const void *payload, uint32_t user1,
                            uint32_t user2);

/* Installs routine for id (1 to 65; any other id changes nothing). A null routine installs SODummy.
   Returns id. */
VSWPG_API int32_t VwSetSoRtn(int32_t id, SoRtn routine, Proc *proc);

/* The routine every slot holds after VwLocalUp. It does nothing and returns its first argument, so
   a break answered by it (its first argument is the break code) ends the read call. */
VSWPG_API intptr_t SODummy(intptr_t first);

#ifdef __cplusplus
}
#endif

#endif
