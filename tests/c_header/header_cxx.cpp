// The public headers compiled as C++ with -pedantic; gives the C test the layout C++ sees.
#include <vswpg/vswpg.h>

#include "layout.h"

#define VSWPG_STORE(value) out[n++] = (value);

extern "C" size_t VswpgCxxLayout(size_t *out) {
    size_t n = 0;
    VSWPG_LAYOUT(VSWPG_STORE)
    return n;
}
