/* Loads the filter library the way a host does and prints its answers to the information requests
   1 to 12. Usage: vswpg_info [path of libvswpg.so] */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vswpg/vswpg.h>

#ifndef VSWPG_LIBRARY_PATH
#define VSWPG_LIBRARY_PATH "libvswpg.so.0"
#endif

/* The index counts 16-bit words, not bytes: index 1 reads bytes 2 and 3. memcpy keeps the read
   valid at any alignment, and the value comes out in the machine's own byte order. */
static uint16_t U16At(const unsigned char *p, size_t index) {
    uint16_t value;
    memcpy(&value, p + 2 * index, sizeof value);
    return value;
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : VSWPG_LIBRARY_PATH;
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    /* ISO C has no cast from an object pointer to a function pointer; copying the bytes is the
       portable way to take what dlsym returns. */
    void *symbol = dlsym(library, "VwGetRtns");
    if (symbol == NULL) {
        fprintf(stderr, "%s has no VwGetRtns\n", path);
        dlclose(library);
        return 1;
    }
    VwGetRtnsFn getRtns;
    memcpy(&getRtns, &symbol, sizeof getRtns);

    VwRtns table;
    memset(&table, 0, sizeof table);
    getRtns(&table, VW_LEVEL_DO_SPECIAL);

    /* Indexed directly by request number, so the empty first entry fills the place of 0, which the
       loop skips. Raising the loop's bound of 12 needs a new entry here. */
    static const char *const names[] = {
        "",
        "save data size",
        "stream data size",
        "palette size",
        "request 4",
        "request 5",
        "file-type count",
        "file types",
        "build date",
        "build time",
        "request 10",
        "request 11",
        "filter marker",
    };

    printf("library: %s\n", path);
    int failures = 0;
    for (uint32_t id = 1; id <= 12; ++id) {
        unsigned char answer[64];
        /* Cleared for each request, so bytes the library leaves unwritten print as zero and not as
           remains of the previous answer. */
        memset(answer, 0, sizeof answer);
        /* Any result but 1 counts as no answer. The loop still goes on to the remaining requests,
           and one such failure is enough to make the exit status 1. */
        if (table.GetInfo(answer, id, NULL) != 1) {
            printf("%2u %-17s (no answer)\n", (unsigned)id, names[id]);
            ++failures;
            continue;
        }
        printf("%2u %-17s ", (unsigned)id, names[id]);
        switch (id) {
            case VW_INFO_TYPES:
                printf("%u, %u\n", (unsigned)U16At(answer, 0), (unsigned)U16At(answer, 1));
                break;
            case VW_INFO_BUILD_DATE:
            case VW_INFO_BUILD_TIME:
                /* Ends the string inside the buffer even if the answer filled all 64 bytes, since
                   %s reads up to a zero byte. */
                answer[sizeof answer - 1] = 0;
                printf("\"%s\"\n", (const char *)answer);
                break;
            case VW_INFO_MARKER: {
                uint32_t marker;
                memcpy(&marker, answer, sizeof marker);
                printf("0x%08lX\n", (unsigned long)marker);
                break;
            }
            default:
                printf("%u\n", (unsigned)U16At(answer, 0));
                break;
        }
    }
    /* The table holds addresses inside the library, so unloading has to wait until the last
       GetInfo call is done. */
    dlclose(library);
    return failures == 0 ? 0 : 1;
}
