// Cairo's objects held by the converter's code, each let go of by its own destroy function when
// its holder goes out of scope.
#pragma once

#include <memory>

#include <cairo.h>

namespace vswpgconv {

struct CairoSurfaceFree {
    void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
struct CairoContextFree {
    void operator()(cairo_t *c) const { cairo_destroy(c); }
};
struct CairoPatternFree {
    void operator()(cairo_pattern_t *p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceFree>;
using ContextPtr = std::unique_ptr<cairo_t, CairoContextFree>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoPatternFree>;

}  // namespace vswpgconv
