/* A minimal host of the WPG import filter, in plain C11.

   It loads libvswpg.so with dlopen, takes the entry table from VwGetRtns, and reads a small WPG
   picture held in memory through a BlockFile of its own: a start record (the frame), one line and
   an end record. Every call the filter makes is printed; the program checks that the line arrived
   with its coordinates and that the picture was read to its end.

   Usage: minimal_host [path of libvswpg.so] */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vswpg/vswpg.h>

#ifndef VSWPG_LIBRARY_PATH
#define VSWPG_LIBRARY_PATH "libvswpg.so.0"
#endif

/* ---- the picture: a 16-byte file header, then records (type, length byte, body) ---- */

static const unsigned char kPicture[] = {
    /* file header: signature, data offset 16, type bytes 1 and 22, version, protection 0, 0 */
    0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 22, 1, 0, 0, 0, 0, 0,
    /* start record (15): two bytes not used, width 2400, height 1200 (2 by 1 inch) */
    15, 6, 1, 0, 0x60, 0x09, 0xB0, 0x04,
    /* line (5) from (100, 200) to (2300, 1000) */
    5, 8, 100, 0, 200, 0, 0xFC, 0x08, 0xE8, 0x03,
    /* end record (16), no body */
    16, 0,
};

/* ---- a BlockFile over a memory buffer ---- */

typedef struct MemoryFile {
    BlockFile base; /* the routine slots the filter calls; must come first */
    const unsigned char *data;
    uint32_t size;
    uint32_t position;
} MemoryFile;

static int32_t MemoryClose(BlockFile *file) {
    (void)file;
    return 0;
}

static int32_t MemoryRead(BlockFile *file, void *buffer, uint32_t count, uint32_t *got) {
    MemoryFile *m = (MemoryFile *)file;
    uint32_t available = m->position < m->size ? m->size - m->position : 0;
    uint32_t n = count < available ? count : available;
    if (n > 0) memcpy(buffer, m->data + m->position, n);
    m->position += n;
    *got = n;
    return 0;
}

static int32_t MemorySeek(BlockFile *file, uint32_t origin, uint32_t offset) {
    MemoryFile *m = (MemoryFile *)file;
    if (origin == 0) {
        m->position = offset; /* past the end is allowed: a read there gives 0 bytes */
        return 0;
    }
    if (origin == 2) {
        int64_t target = (int64_t)m->size + (int32_t)offset;
        if (target < 0 || target > UINT32_MAX) return -1;
        m->position = (uint32_t)target;
        return 0;
    }
    return -1;
}

static int32_t MemoryTell(BlockFile *file, uint32_t *position) {
    *position = ((MemoryFile *)file)->position;
    return 0;
}

/* The picture has no companion files. */
static int32_t MemoryOpen(BlockFile **opened, uint32_t mode, const void *name, uint32_t last) {
    (void)opened, (void)mode, (void)name, (void)last;
    return -1;
}

/* ---- the host's state, reached from the output routines through the two user words ---- */

typedef struct Host {
    int sectionKind;
    WpgVectorHeader header;
    int lines;
    VobjBox line;
    int ends;
} Host;

static Host *HostOf(uint32_t user1, uint32_t user2) {
    uintptr_t address = (uintptr_t)(((uint64_t)user2 << 32) | user1);
    return (Host *)address;
}

static int32_t OnSectionKind(int32_t kind, uint32_t user1, uint32_t user2) {
    printf("section kind %d\n", (int)kind);
    HostOf(user1, user2)->sectionKind = kind;
    return 0;
}

static int32_t OnGiveUp(int32_t value, uint32_t user1, uint32_t user2) {
    (void)user1, (void)user2;
    printf("give up %d\n", (int)value);
    return 0;
}

static int32_t OnVectorHeader(const void *data, uint32_t user1, uint32_t user2) {
    Host *host = HostOf(user1, user2);
    memcpy(&host->header, data, sizeof host->header);
    printf("vector header: frame %d %d %d %d, %u units per inch, flags %u\n", host->header.left,
           host->header.top, host->header.right, host->header.bottom,
           (unsigned)host->header.unitsX, (unsigned)host->header.flags);
    return 0;
}

static int32_t OnDrawAttr(int32_t code, int32_t size, const void *payload, uint32_t user1,
                          uint32_t user2) {
    (void)payload, (void)user1, (void)user2;
    printf("attribute 0x%X, %d bytes\n", (unsigned)code, (int)size);
    return 0;
}

static int32_t OnDrawObject(int32_t code, int32_t size, const void *payload, uint32_t user1,
                            uint32_t user2) {
    Host *host = HostOf(user1, user2);
    if (code == VOBJ_LINE && size == (int32_t)sizeof(VobjBox)) {
        memcpy(&host->line, payload, sizeof host->line); /* valid only during this call */
        ++host->lines;
        printf("line (%d, %d) to (%d, %d)\n", host->line.x1, host->line.y1, host->line.x2,
               host->line.y2);
    } else {
        printf("object 0x%X, %d bytes\n", (unsigned)code, (int)size);
    }
    return 0;
}

/* Answering non-zero ends the current VwStreamRead call: this host takes one object per call. */
static int32_t OnBreak(int32_t code, int32_t zero, uint32_t user1, uint32_t user2) {
    (void)zero;
    printf("break %d\n", (int)code);
    if (code == SO_BREAK_END) ++HostOf(user1, user2)->ends;
    return 1;
}

/* ---- driving the filter ---- */

static int Fail(const char *what) {
    fprintf(stderr, "minimal_host: %s\n", what);
    return 1;
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : VSWPG_LIBRARY_PATH;
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    void *symbol = dlsym(library, "VwGetRtns");
    if (symbol == NULL) return Fail("no VwGetRtns");
    VwGetRtnsFn getRtns;
    memcpy(&getRtns, &symbol, sizeof getRtns); /* ISO C: no object-to-function pointer cast */

    VwRtns vw;
    memset(&vw, 0, sizeof vw);
    getRtns(&vw, VW_LEVEL_DO_SPECIAL);

    MemoryFile memory = {
        {MemoryClose, MemoryRead, NULL, MemorySeek, MemoryTell, NULL, MemoryOpen},
        kPicture, (uint32_t)sizeof kPicture, 0};
    Host host;
    memset(&host, 0, sizeof host);

    Proc *proc = vw.AllocProc();
    if (proc == NULL) return Fail("no memory for the stream");

    /* Wrap the file; this also resets every output routine to the filter's do-nothing routine,
       so the routines are installed after it. */
    CharFile *file = NULL;
    vw.LocalUp(&memory.base, &file, proc);
    if (file == NULL) return Fail("no memory for the character buffer");

    vw.SetSoRtn(SO_SECTION_KIND, (SoRtn)OnSectionKind, proc);
    vw.SetSoRtn(SO_GIVE_UP, (SoRtn)OnGiveUp, proc);
    vw.SetSoRtn(SO_VECTOR_HEADER, (SoRtn)OnVectorHeader, proc);
    vw.SetSoRtn(SO_DRAW_ATTR, (SoRtn)OnDrawAttr, proc);
    vw.SetSoRtn(SO_DRAW_OBJECT, (SoRtn)OnDrawObject, proc);
    vw.SetSoRtn(SO_BREAK, (SoRtn)OnBreak, proc);

    /* The user words are 32-bit: the host's pointer travels in two halves. */
    uint64_t address = (uintptr_t)&host;
    vw.SetUser((uint32_t)address, (uint32_t)(address >> 32), proc);

    FilterInfo info;
    memset(&info, 0, sizeof info);
    int status = 0;
    int32_t result = vw.StreamOpen(file, VW_TYPE_WPG, 0, &info, proc);
    if (result != VW_OK) {
        fprintf(stderr, "open failed: %d\n", (int)result);
        status = 1;
    } else {
        printf("opened: %s\n", info.typeName);
        if (vw.StreamSection(file, proc) != 0) {
            status = Fail("no picture in the file");
        } else {
            /* Each call delivers up to the next break the host answers non-zero; -1 is the end
               of the data. The bound only guards this example against a faulty library. */
            int calls = 0;
            while (vw.StreamRead(file, proc) == 0 && ++calls < 100) {
            }
        }
    }
    vw.StreamClose(file, proc);

    BlockFile *unwrapped = NULL;
    vw.LocalDown(file, &unwrapped, proc);
    vw.FreeProc(proc);
    dlclose(library);

    if (status != 0) return status;
    if (unwrapped != &memory.base) return Fail("VwLocalDown gave back another file");
    if (host.sectionKind != SO_SECTION_VECTOR) return Fail("not announced as a vector picture");
    if (host.header.right != 2400 || host.header.top != 1200) return Fail("wrong frame");
    if (host.lines != 1 || host.line.x1 != 100 || host.line.y1 != 200 || host.line.x2 != 2300 ||
        host.line.y2 != 1000)
        return Fail("the line did not arrive as drawn");
    if (host.ends < 2) return Fail("the picture was not read to its end");
    printf("ok\n");
    return 0;
}
