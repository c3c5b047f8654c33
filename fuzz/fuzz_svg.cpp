// Fuzz target: the converter's way from a WPG file to SVG, in-process: vswpgconv::Convert through
// the entry table of the linked filter (as `wpgconv convert OUT.svg` does through the loaded
// library), the first two pages written as SVG into memory. The input's last byte (and with a
// fault the byte before it) is fuzz_filter's settings tail, so its corpus serves here too: bit 2
// picks the file-type number and bits 3-5 a fault of the file object; the host mode bits are not
// used, the converter reads one object or line per read call.
//
// Besides the sanitizers, each output is checked for what every SVG the writer makes must be: the
// document closed, only printable ASCII, newlines and well-formed UTF-8 in it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/pixels/glyph_outline.h"
#include "convert/convert.h"
#include "fuzz/counting_host.h"
#include "reader/palette.h"

#include "fuzz/fuzz_options.h"

namespace {

// Tighter than the converter's own bounds, so that every input stays well under a second and
// 256 MiB with the sanitizers on; they are reached the same way, and the same code reports them.
constexpr uint64_t kFuzzMaxOutput = 4u << 20;
constexpr uint64_t kFuzzMaxPixels = 1u << 18;  // a bitmap's PNG: the encoder's work is per pixel

// Printable ASCII, newlines and well-formed UTF-8 (no overlong forms, no surrogates).
bool CleanText(const std::string &s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

// Text too large for glyphs goes into the SVG as outlines, which come from Cairo and fontconfig:
// their caches go back before the leak check at exit, as wpgconv hands them back.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::atexit([] { vswpgconv::ReleaseCairoCaches(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The working palette is shared by every stream: start each input from the default one.
    vswpg::ResetPalette();
    vswpgfuzz::Settings settings;
    const size_t fileSize = vswpgfuzz::SettingsFromTail(data, size, settings);
    const std::vector<uint8_t> file(data, data + fileSize);
    vswpgfuzz::FaultySource source(file, settings.faults);

    // The first two pages, through the converter's own path: streaming, bounds and all.
    for (size_t page = 1; page <= 2; ++page) {
        vswpgconv::ConvertOptions options;
        options.page = page;
        options.fileType = settings.fileType;
        options.maxOutputBytes = kFuzzMaxOutput;
        options.maxPixels = kFuzzMaxPixels;
        vswpgconv::StringSink out;
        const vswpgconv::ConvertResult result = vswpgconv::Convert(vswpgfuzz::LinkedRtns(), source, options, out);
        if (!result.written()) continue;
        const std::string &svg = out.text;
        const std::string end = "</svg>\n";
        if (svg.size() < end.size() || svg.compare(svg.size() - end.size(), end.size(), end) != 0 ||
            !CleanText(svg)) {
            std::fprintf(stderr, "fuzz_svg: page %zu: the SVG is not closed or not clean text\n", page);
            std::abort();
        }
    }
    return 0;
}
