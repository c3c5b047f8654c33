/* Records the filter exchanges with the host in memory. Their fields are in the machine's own byte
   order; the file's little-endian values are converted on reading. */
#ifndef VSWPG_RECORDS_H
#define VSWPG_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define VSWPG_STATIC_ASSERT static_assert
#else
#define VSWPG_STATIC_ASSERT _Static_assert
#endif

/* Sizes the information requests 1 and 2 report. */
#define VW_SAVE_DATA_SIZE 20
#define VW_STREAM_DATA_SIZE 5820
/* Size of the Proc where pointers take 4 bytes; it is larger on a 64-bit build. */
#define VW_PROC_SIZE_32 6092

/* The resumable read state, the first 20 bytes of the Proc. A host copies it out (VwGetData) and
   back in (VwSetData) as an opaque block; the layout is given for tools that print it. */
typedef struct SaveData {
    uint32_t savedPosition;   /* stream position stored by VwStreamTell */
    uint32_t reserved;        /* 0 */
    uint32_t remainingLength; /* body bytes of the current record not yet read */
    int16_t pendingRepeats;   /* bitmap: copies of the last line still to deliver */
    uint16_t lineNumber;      /* bitmap: lines delivered so far */
    uint32_t linePosition;    /* bitmap: stream position of the line a repeat copies */
} SaveData;

VSWPG_STATIC_ASSERT(sizeof(SaveData) == VW_SAVE_DATA_SIZE, "SaveData is 20 bytes");
VSWPG_STATIC_ASSERT(offsetof(SaveData, remainingLength) == 8, "SaveData layout");
VSWPG_STATIC_ASSERT(offsetof(SaveData, pendingRepeats) == 12, "SaveData layout");
VSWPG_STATIC_ASSERT(offsetof(SaveData, lineNumber) == 14, "SaveData layout");
VSWPG_STATIC_ASSERT(offsetof(SaveData, linePosition) == 16, "SaveData layout");

/* What VwStreamOpen writes for the host. The filter writes 26 bytes of name. */
typedef struct FilterInfo {
    uint16_t typeCode1; /* 4 */
    uint16_t typeCode2; /* 3 */
    char typeName[60];  /* "WordPerfect Graphic (WPG)" */
} FilterInfo;

VSWPG_STATIC_ASSERT(offsetof(FilterInfo, typeCode2) == 2, "FilterInfo layout");
VSWPG_STATIC_ASSERT(offsetof(FilterInfo, typeName) == 4, "FilterInfo layout");

/* One entry of the exported file-type table WpgId. */
typedef struct WpgIdEntry {
    uint16_t fileType; /* 1507 or 5001 */
    uint8_t typeByte;  /* 4 */
    char typeName[41]; /* NUL-padded */
} WpgIdEntry;

VSWPG_STATIC_ASSERT(sizeof(WpgIdEntry) == 44, "WpgId entries are 44 bytes");
VSWPG_STATIC_ASSERT(offsetof(WpgIdEntry, typeName) == 3, "WpgIdEntry layout");

/* Sent with SO_VECTOR_HEADER. Coordinates are WPG units, 1200 per inch. */
typedef struct WpgVectorHeader {
    uint16_t size;        /* 20 */
    int16_t left;         /* 0 */
    int16_t top;          /* the picture height */
    int16_t right;        /* the picture width */
    int16_t bottom;       /* 0 */
    uint16_t unitsX;      /* 1200 */
    uint16_t unitsY;      /* 1200 */
    uint16_t flags;       /* 4, plus 1 for RGB colour values or 2 for palette indices */
    uint32_t background;  /* 0xFFFFFF, white */
} WpgVectorHeader;

#define VW_VECTOR_FLAGS_BASE 4
#define VW_VECTOR_FLAG_RGB 1
#define VW_VECTOR_FLAG_PALETTE 2

VSWPG_STATIC_ASSERT(sizeof(WpgVectorHeader) == 20, "vector header is 20 bytes");
VSWPG_STATIC_ASSERT(offsetof(WpgVectorHeader, flags) == 14, "vector header layout");
VSWPG_STATIC_ASSERT(offsetof(WpgVectorHeader, background) == 16, "vector header layout");

/* Sent with SO_BITMAP_HEADER. */
typedef struct WpgBitmapHeader {
    uint16_t size;         /* 20 */
    uint16_t kind;         /* 4 for a depth of 1, else 8 */
    uint16_t width;        /* pixels */
    uint16_t height;       /* lines */
    uint16_t width2;       /* the width again */
    uint16_t one;          /* 1 */
    uint16_t bitsPerPixel; /* the depth, but 4 for a depth of 2 */
    uint16_t one2;         /* 1 */
    uint16_t zero;         /* 0 */
    uint16_t zero2;        /* 0 */
} WpgBitmapHeader;

VSWPG_STATIC_ASSERT(sizeof(WpgBitmapHeader) == 20, "bitmap header is 20 bytes");
VSWPG_STATIC_ASSERT(offsetof(WpgBitmapHeader, bitsPerPixel) == 12, "bitmap header layout");

#ifdef __cplusplus
}
#endif

#endif
