// The library's exported data: the file-type table and the working palette.
#include <cstring>

#include "reader/palette.h"
#include "vswpg/vswpg.h"

extern "C" {

const WpgIdEntry WpgId[2] = {
    {VW_TYPE_WPG, 4, "WordPerfect Graphic (WPG)"},
    {VW_TYPE_WPG_DATA, 4, "WordPerfect Graphic (WPG)"},
};

unsigned char WpgInit[768];

}  // extern "C"

namespace {

// The working palette holds the default palette from the moment the library is loaded.
const bool kPaletteLoaded = [] {
    std::memcpy(WpgInit, vswpg::DefaultPalette().data(), sizeof WpgInit);
    return true;
}();

}  // namespace
