/* The public headers as a C11 host sees them: everything through <vswpg/vswpg.h>, compiled with
   -std=c11 -pedantic, and the same layout as C++ sees. */
#include <stdio.h>

#include <vswpg/vswpg.h>

#include "layout.h"

#define VSWPG_STORE(value) out[n++] = (value);

size_t VswpgCLayout(size_t *out) {
    size_t n = 0;
    VSWPG_LAYOUT(VSWPG_STORE)
    return n;
}

int main(void) {
    size_t c[64], cxx[64];
    size_t count = VswpgCLayout(c);
    if (VswpgCxxLayout(cxx) != count) {
        fprintf(stderr, "layout lists differ in length\n");
        return 1;
    }
    int failures = 0;
    for (size_t i = 0; i < count; ++i) {
        if (c[i] != cxx[i]) {
            fprintf(stderr, "layout entry %zu: C %zu, C++ %zu\n", i, c[i], cxx[i]);
            ++failures;
        }
    }
    /* A few values a host relies on, as C computes them. */
    if (sizeof(VwRtns) != VW_RTNS_SLOTS * sizeof(void *)) ++failures;
    if (sizeof(SaveData) != VW_SAVE_DATA_SIZE) ++failures;
    if (sizeof(CharFile) < VW_CHAR_BUFFER_SIZE) ++failures;
    if (VW_FILTER_MARKER != 0x31475057u || SO_BREAK != 13 || VOBJ_LINE != 0x305) ++failures;
    printf("%zu layout values agree between C and C++\n", count);
    return failures == 0 ? 0 : 1;
}
