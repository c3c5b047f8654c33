/* The entry table: the one way a host drives the filter. VwGetRtns fills it; every other call goes
   through its slots. */
#ifndef VSWPG_ENTRY_H
#define VSWPG_ENTRY_H

#include <stdint.h>

#include "vswpg/export.h"
#include "vswpg/files.h"
#include "vswpg/records.h"
#include "vswpg/so_rtns.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results of VwStreamOpen. */
enum {
    VW_OK = 0,
    VW_ERR_FILE_TYPE = -1,  /* not a file-type number of this filter; also: no picture found */
    VW_ERR_PROTECTED = -4,  /* protected (encrypted) file */
    VW_ERR_NO_MEMORY = -6,  /* the line buffer could not be allocated */
    VW_ERR_UNSUPPORTED = -7 /* the header's second type byte is 48 */
};

/* File-type numbers. */
#define VW_TYPE_WPG 1507      /* a WPG file with its 16-byte header */
#define VW_TYPE_WPG_DATA 5001 /* WPG records without a header */

/* Information requests of VwGetInfo. */
enum {
    VW_INFO_SAVE_SIZE = 1,    /* u16: 20 */
    VW_INFO_DATA_SIZE = 2,    /* u16: 5820 */
    VW_INFO_PALETTE_SIZE = 3, /* u16: 768 */
    VW_INFO_4 = 4,            /* u16: 400 */
    VW_INFO_5 = 5,            /* u16: 440 */
    VW_INFO_TYPE_COUNT = 6,   /* u16: 2 */
    VW_INFO_TYPES = 7,        /* two u16: 1507, 5001 */
    VW_INFO_BUILD_DATE = 8,   /* text, "Mmm dd yyyy", 12 bytes with the NUL */
    VW_INFO_BUILD_TIME = 9,   /* text, "hh:mm:ss", 9 bytes with the NUL */
    VW_INFO_10 = 10,          /* u16: 0 */
    VW_INFO_11 = 11,          /* u16: 0 */
    VW_INFO_MARKER = 12       /* u32: VW_FILTER_MARKER */
};

/* The fixed marker of information request 12 ("WPG1" read as a little-endian word). */
#define VW_FILTER_MARKER 0x31475057u

/* VwGetRtns writes slot 18 only from this interface level on. */
#define VW_LEVEL_DO_SPECIAL 19

typedef int32_t (*VwStreamOpenFn)(CharFile *file, int32_t fileType, int32_t unused,
                                  FilterInfo *info, Proc *proc);
typedef int32_t (*VwStreamSectionFn)(CharFile *file, Proc *proc);
typedef int32_t (*VwStreamReadFn)(CharFile *file, Proc *proc);
typedef int32_t (*VwStreamTellFn)(CharFile *file, Proc *proc);
typedef int32_t (*VwStreamSeekFn)(CharFile *file, Proc *proc);
typedef int32_t (*VwGetInfoFn)(void *dest, uint32_t id, Proc *proc);
typedef void *(*VwGetDataFn)(void *dest, Proc *proc);
typedef const void *(*VwSetDataFn)(const void *src, Proc *proc);
typedef BlockFile *(*VwLocalUpFn)(BlockFile *file, CharFile **wrapper, Proc *proc);
typedef CharFile *(*VwLocalDownFn)(CharFile *file, BlockFile **unwrapped, Proc *proc);
typedef Proc *(*VwAllocProcFn)(void);
typedef Proc *(*VwFreeProcFn)(Proc *proc);
typedef uint32_t (*VwSetUserFn)(uint32_t user1, uint32_t user2, Proc *proc);
typedef int32_t (*VwSetSoRtnFn)(int32_t id, SoRtn routine, Proc *proc);
typedef CharFile *(*VwStreamCloseFn)(CharFile *file, Proc *proc);
typedef intptr_t (*VwStreamReadRecordFn)(intptr_t first, intptr_t second, Proc *proc);
typedef intptr_t (*VwDoSpecialFn)(intptr_t first, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                                  Proc *proc);

/* The entry table, one pointer-sized slot per routine. */
typedef struct VwRtns {
    VwStreamOpenFn StreamOpen;       /* 0 */
    VwStreamSectionFn StreamSection; /* 1 */
    VwStreamReadFn StreamRead;       /* 2 */
    VwStreamTellFn StreamTell;       /* 3 */
    VwStreamSeekFn StreamSeek;       /* 4 */
    VwGetInfoFn GetInfo;             /* 5 */
    VwGetDataFn GetData;             /* 6 */
    VwSetDataFn SetData;             /* 7 */
    VwLocalUpFn LocalUp;             /* 8 */
    VwLocalDownFn LocalDown;         /* 9 */
    VwAllocProcFn AllocProc;         /* 10 */
    VwFreeProcFn FreeProc;           /* 11 */
    VwSetUserFn SetUser;             /* 12 */
    VwSetSoRtnFn SetSoRtn;           /* 13 */
    VwStreamCloseFn StreamClose;     /* 14 */
    void *reserved15;                /* 15: always null */
    void *reserved16;                /* 16: always null */
    VwStreamReadRecordFn StreamReadRecord; /* 17 */
    VwDoSpecialFn DoSpecial;         /* 18: written only from level 19 on */
} VwRtns;

#define VW_RTNS_SLOTS 19
VSWPG_STATIC_ASSERT(sizeof(VwRtns) == VW_RTNS_SLOTS * sizeof(void *), "19 pointer-sized slots");

typedef void (*VwGetRtnsFn)(VwRtns *table, uint32_t level);

/* The one routine a host looks up by name. */
VSWPG_API void VwGetRtns(VwRtns *table, uint32_t level);

/* The entry routines, also exported by name. */
VSWPG_API int32_t VwStreamOpen(CharFile *file, int32_t fileType, int32_t unused, FilterInfo *info,
                               Proc *proc);
VSWPG_API int32_t VwStreamSection(CharFile *file, Proc *proc);
VSWPG_API int32_t VwStreamRead(CharFile *file, Proc *proc);
VSWPG_API int32_t VwStreamTell(CharFile *file, Proc *proc);
VSWPG_API int32_t VwStreamSeek(CharFile *file, Proc *proc);
VSWPG_API int32_t VwGetInfo(void *dest, uint32_t id, Proc *proc);
VSWPG_API void *VwGetData(void *dest, Proc *proc);
VSWPG_API const void *VwSetData(const void *src, Proc *proc);
VSWPG_API BlockFile *VwLocalUp(BlockFile *file, CharFile **wrapper, Proc *proc);
VSWPG_API CharFile *VwLocalDown(CharFile *file, BlockFile **unwrapped, Proc *proc);
VSWPG_API Proc *VwAllocProc(void);
VSWPG_API Proc *VwFreeProc(Proc *proc);
VSWPG_API uint32_t VwSetUser(uint32_t user1, uint32_t user2, Proc *proc);
VSWPG_API CharFile *VwStreamClose(CharFile *file, Proc *proc);
VSWPG_API intptr_t VwStreamReadRecord(intptr_t first, intptr_t second, Proc *proc);
VSWPG_API intptr_t VwDoSpecial(intptr_t first, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                               Proc *proc);

/* Exported, not in the table: they do nothing and return their first argument. */
VSWPG_API void *VwGetSectionData(void *data, Proc *proc);
VSWPG_API void *VwSetSectionData(void *data, Proc *proc);

/* Zero-filled memory, or null. */
VSWPG_API void *SUAlloc(uint32_t size);

/* The file-type table and the working palette, shared by every stream of the library. A host
   should only read WpgInit while no stream is reading a colour map. */
VSWPG_API extern const WpgIdEntry WpgId[2];
VSWPG_API extern unsigned char WpgInit[768];

/* The record reader and the two readers, exported for hosts that read below the stream level. */
VSWPG_API int32_t WpgFilBuf(CharFile *file, Proc *proc);
VSWPG_API uint32_t WpgTell(CharFile *file, Proc *proc);
VSWPG_API int32_t WpgSeek(CharFile *file, uint32_t position, uint32_t origin, Proc *proc);
VSWPG_API uint32_t GetInt(CharFile *file, Proc *proc);
VSWPG_API uint32_t GetLong(CharFile *file, Proc *proc);
VSWPG_API int32_t StreamReadVector(CharFile *file, Proc *proc);
VSWPG_API int32_t StreamReadBmp(CharFile *file, Proc *proc);

#ifdef __cplusplus
}
#endif

#endif
