/* hello_host: the smallest whole host of libvswpg. It reads a WPG picture from a file and says
   what the filter reported: the kind of picture, its size, and how much was drawn. */
#define _FILE_OFFSET_BITS 64
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vswpg/vswpg.h>

/* The host's file object: the filter's routine slots first, then what the host needs. */
typedef struct DiskFile {
    BlockFile base;
    FILE *stream;
} DiskFile;

static int32_t DiskClose(BlockFile *file) {
    (void)file; /* main closes the stream */
    return 0;
}
static int32_t DiskRead(BlockFile *file, void *buffer, uint32_t count, uint32_t *got) {
    DiskFile *disk = (DiskFile *)file;
    *got = (uint32_t)fread(buffer, 1, count, disk->stream);
    return ferror(disk->stream) ? -1 : 0;
}
static int32_t DiskSeek(BlockFile *file, uint32_t origin, uint32_t offset) {
    /* From the start the offset is unsigned; from the end (origin 2) it is signed. */
    off_t where = origin == 2 ? (off_t)(int32_t)offset : (off_t)offset;
    int whence = origin == 2 ? SEEK_END : SEEK_SET;
    return fseeko(((DiskFile *)file)->stream, where, whence) == 0 ? 0 : -1;
}
static int32_t DiskTell(BlockFile *file, uint32_t *position) {
    off_t where = ftello(((DiskFile *)file)->stream);
    if (where < 0 || where > (off_t)UINT32_MAX) return -1;
    *position = (uint32_t)where;
    return 0;
}
static int32_t DiskOpen(BlockFile **opened, uint32_t mode, const void *name, uint32_t last) {
    (void)opened, (void)mode, (void)name, (void)last;
    return -1; /* no companion files */
}

/* What the output routines saw. One stream only, so plain statics do; a host with several
   passes its own state through the two user words (examples/minimal_host.c shows how). */
static int kind;
static WpgVectorHeader frame;
static WpgBitmapHeader bitmap;
static long objects, lines;

static int32_t OnSectionKind(int32_t value, uint32_t user1, uint32_t user2) {
    (void)user1, (void)user2;
    kind = value;
    return 0;
}
static int32_t OnVectorHeader(const void *data, uint32_t user1, uint32_t user2) {
    (void)user1, (void)user2;
    memcpy(&frame, data, sizeof frame); /* data is valid only during the call */
    return 0;
}
static int32_t OnBitmapHeader(const void *data, uint32_t user1, uint32_t user2) {
    (void)user1, (void)user2;
    memcpy(&bitmap, data, sizeof bitmap);
    return 0;
}
static int32_t OnObject(int32_t code, int32_t size, const void *payload, uint32_t user1,
                        uint32_t user2) {
    (void)size, (void)payload, (void)user1, (void)user2;
    if (code != VOBJ_POINTS && code != VOBJ_POLY_END) ++objects; /* parts of a poly */
    return 0;
}
static int32_t OnScanLine(const void *data, uint32_t user1, uint32_t user2) {
    (void)data, (void)user1, (void)user2;
    ++lines;
    return 0;
}
/* 0: go on reading within the same read call, up to the end of the picture. */
static int32_t OnBreak(int32_t code, int32_t zero, uint32_t user1, uint32_t user2) {
    (void)code, (void)zero, (void)user1, (void)user2;
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: hello_host PICTURE.wpg\n");
        return 2;
    }
    DiskFile disk = {{DiskClose, DiskRead, NULL, DiskSeek, DiskTell, NULL, DiskOpen},
                     fopen(argv[1], "rb")};
    if (disk.stream == NULL) {
        perror(argv[1]);
        return 1;
    }
    /* A file with the WPG header starts with FF 57 50 43; any other is taken as bare records. */
    unsigned char magic[4] = {0};
    size_t got = fread(magic, 1, sizeof magic, disk.stream);
    int header = got == 4 && memcmp(magic, "\xFFWPC", 4) == 0;
    int32_t fileType = header ? VW_TYPE_WPG : VW_TYPE_WPG_DATA;
    rewind(disk.stream);

    VwRtns vw;
    VwGetRtns(&vw, VW_LEVEL_DO_SPECIAL);
    Proc *proc = vw.AllocProc();
    CharFile *file = NULL;
    if (proc != NULL) vw.LocalUp(&disk.base, &file, proc); /* also resets every output routine */
    if (file == NULL) {
        fprintf(stderr, "hello_host: out of memory\n");
        vw.FreeProc(proc);
        fclose(disk.stream);
        return 1;
    }
    vw.SetSoRtn(SO_SECTION_KIND, (SoRtn)OnSectionKind, proc);
    vw.SetSoRtn(SO_VECTOR_HEADER, (SoRtn)OnVectorHeader, proc);
    vw.SetSoRtn(SO_BITMAP_HEADER, (SoRtn)OnBitmapHeader, proc);
    vw.SetSoRtn(SO_DRAW_OBJECT, (SoRtn)OnObject, proc);
    vw.SetSoRtn(SO_SCAN_LINE, (SoRtn)OnScanLine, proc);
    vw.SetSoRtn(SO_BREAK, (SoRtn)OnBreak, proc);
    vw.SetUser(0, 0, proc); /* the two words every output routine gets last */

    int status = 1;
    FilterInfo info;
    if (vw.StreamOpen(file, fileType, 0, &info, proc) != VW_OK) {
        fprintf(stderr, "%s: not a WPG picture the filter reads\n", argv[1]);
    } else if (vw.StreamSection(file, proc) != 0) {
        fprintf(stderr, "%s: no picture in the file\n", argv[1]);
    } else {
        /* A read call returns 0 while there is more; the bound is the host's own guard. */
        for (long calls = 0; vw.StreamRead(file, proc) == 0 && calls < 1000000; ++calls) {
        }
        if (kind == SO_SECTION_VECTOR)
            printf("%s: a vector picture of %d x %d units (%u an inch), %ld objects\n", argv[1],
                   frame.right - frame.left, frame.top - frame.bottom, (unsigned)frame.unitsX,
                   objects);
        else
            printf("%s: a bitmap of %u x %u pixels, %u bits per pixel, %ld scan lines\n", argv[1],
                   (unsigned)bitmap.width, (unsigned)bitmap.height,
                   (unsigned)bitmap.bitsPerPixel, lines);
        status = 0;
    }
    vw.StreamClose(file, proc);
    BlockFile *unwrapped = NULL;
    vw.LocalDown(file, &unwrapped, proc);
    vw.FreeProc(proc);
    fclose(disk.stream);
    return status;
}
