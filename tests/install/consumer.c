/* A tiny consumer of the installed filter: built against the installed headers and library with
   pkg-config (or find_package), it also loads the library with dlopen, as a host does, and checks
   two information answers through the entry table.
   Usage: consumer PATH-OF-INSTALLED-libvswpg.so */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vswpg/vswpg.h>

static int Check(int ok, const char *what) {
    if (!ok) fprintf(stderr, "consumer: %s\n", what);
    return ok ? 0 : 1;
}

/* Asks requests 7 and 12 through a filled table; returns the number of wrong answers. */
static int CheckAnswers(const VwRtns *table, const char *how) {
    unsigned char types[4] = {0};
    uint16_t first, second;
    uint32_t marker = 0;
    int failures = 0;
    printf("%s:", how);
    failures += Check(table->GetInfo(types, VW_INFO_TYPES, NULL) == 1, "request 7 unanswered");
    memcpy(&first, types, 2);
    memcpy(&second, types + 2, 2);
    failures += Check(first == VW_TYPE_WPG && second == VW_TYPE_WPG_DATA, "wrong file types");
    failures += Check(table->GetInfo(&marker, VW_INFO_MARKER, NULL) == 1, "request 12 unanswered");
    failures += Check(marker == VW_FILTER_MARKER, "wrong marker");
    printf(" file types %u and %u, marker 0x%08lX\n", (unsigned)first, (unsigned)second,
           (unsigned long)marker);
    return failures;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: consumer PATH-OF-libvswpg.so\n");
        return 2;
    }
    int failures = 0;

    /* Linked: the name resolves through -lvswpg. */
    VwRtns linked;
    memset(&linked, 0, sizeof linked);
    VwGetRtns(&linked, VW_LEVEL_DO_SPECIAL);
    failures += CheckAnswers(&linked, "linked");

    /* Loaded: the way a host finds the filter. */
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "consumer: cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    void *symbol = dlsym(library, "VwGetRtns");
    if (symbol == NULL) {
        fprintf(stderr, "consumer: no VwGetRtns in %s\n", argv[1]);
        return 1;
    }
    VwGetRtnsFn getRtns;
    memcpy(&getRtns, &symbol, sizeof getRtns);
    VwRtns loaded;
    memset(&loaded, 0, sizeof loaded);
    getRtns(&loaded, VW_LEVEL_DO_SPECIAL);
    failures += Check(loaded.reserved15 == NULL && loaded.reserved16 == NULL, "slots 15, 16 set");
    failures += CheckAnswers(&loaded, "loaded");
    dlclose(library);
    return failures == 0 ? 0 : 1;
}
