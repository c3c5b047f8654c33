/* The file objects: the host's BlockFile and the filter's CharFile wrapper round it. */
#ifndef VSWPG_FILES_H
#define VSWPG_FILES_H

#include <stdint.h>

#include "vswpg/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BlockFile BlockFile;

/* The host's file object. The filter calls only the slots below, each with the object itself as
   first argument (except open), and reads no other field. A host embeds this record at the start
   of its own file object and keeps whatever it needs after it. Every routine returns 0 on success. */
typedef int32_t (*BlockCloseFn)(BlockFile *file);
/* count is at most 65535; *got receives the number of bytes read (0 at the end of the file). */
typedef int32_t (*BlockReadFn)(BlockFile *file, void *buffer, uint32_t count, uint32_t *got);
/* origin 0 counts from the start of the file, 2 from its end. The offset is unsigned for origin 0:
   a seek past the end succeeds and a read there returns 0 bytes. */
typedef int32_t (*BlockSeekFn)(BlockFile *file, uint32_t origin, uint32_t offset);
typedef int32_t (*BlockTellFn)(BlockFile *file, uint32_t *position);
/* mode 1: name is a NUL-terminated file name. mode 9: name is a BlockNameRecord. last is always 1. */
typedef int32_t (*BlockOpenFn)(BlockFile **opened, uint32_t mode, const void *name, uint32_t last);

struct BlockFile {
    BlockCloseFn close; /* slot 0 */
    BlockReadFn read;   /* slot 1 */
    void *slot2;        /* not used by the filter */
    BlockSeekFn seek;   /* slot 3 */
    BlockTellFn tell;   /* slot 4 */
    void *slot5;        /* not used by the filter */
    BlockOpenFn open;   /* slot 6 */
};

#define VW_BLOCK_OPEN_NAME 1    /* open mode: a plain file name */
#define VW_BLOCK_OPEN_RECORD 9  /* open mode: a BlockNameRecord, a base name beside an open file */
#define VW_BASE_NAME_SIZE 256

/* Name record of open mode 9: the file the open is made on and a base name to find beside it. */
typedef struct BlockNameRecord {
    BlockFile *file;
    char baseName[VW_BASE_NAME_SIZE];
} BlockNameRecord;

#define VW_CHAR_BUFFER_SIZE 2048

/* The filter's character buffer round a BlockFile; its address is the file argument of every stream
   routine. Allocated by VwLocalUp (or VwBlockToChar), freed by VwLocalDown (or VwCharToBlock). */
typedef struct CharFile {
    int16_t bytesLeft;       /* bytes of the buffer not yet taken */
    uint32_t validBytes;     /* bytes the last read put into the buffer */
    uint32_t bufferStart;    /* file offset of the first buffer byte */
    uint8_t buffer[VW_CHAR_BUFFER_SIZE];
    uint8_t *cursor;         /* next byte to take */
    BlockFile *file;         /* the wrapped host file */
} CharFile;

/* Block level. The open routines return the new file object, or -1 (as intptr_t) on failure. */
VSWPG_API int32_t VwBlockRead(BlockFile *file, void *buffer, uint32_t count, int16_t *got);
VSWPG_API int32_t VwBlockSeek(BlockFile *file, uint32_t offset, uint32_t origin);
VSWPG_API int32_t VwBlockTell(BlockFile *file);
VSWPG_API int32_t VwBlockClose(BlockFile *file);
VSWPG_API intptr_t VwBlockOpen(BlockFile *file, const char *name, uint32_t mode);

/* Character level. */
VSWPG_API CharFile *VwBlockToChar(BlockFile *file);
VSWPG_API BlockFile *VwCharToBlock(CharFile *file);
VSWPG_API int32_t VwCharTell(CharFile *file);
VSWPG_API int32_t VwCharSeek(CharFile *file, int32_t offset, int32_t origin);
VSWPG_API int32_t vxfilbuf(CharFile *file);
VSWPG_API intptr_t VwCharBlockOpen(CharFile *file, const char *name, uint32_t mode);
VSWPG_API int32_t VwCharBlockClose(CharFile *file);

#ifdef __cplusplus
}
#endif

#endif
