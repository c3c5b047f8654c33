// The one lock around Cairo's scaled fonts. Cairo shares each scaled font between all who ask for
// the same face at the same size (the bands of a PNG all do), and the release of its last
// reference is not safe against a thread that finds it again meanwhile: the font is revived and
// its glyph cache taken into use while the releasing thread goes on to destroy it (Cairo 1.16
// aborts on "! scaled_font->cache_frozen"). Every making, use and release of a scaled font, and so
// FreeType and fontconfig beneath them, happens under this lock, so that no two threads meet there.
#pragma once

#include <mutex>

namespace vswpgconv {

inline std::mutex &ScaledFontLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace vswpgconv
