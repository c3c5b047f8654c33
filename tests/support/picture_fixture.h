// Reading built WPG bytes into the converter's picture model, in-process through the entry table,
// with the working palette reset before and after so that tests do not see each other's colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/model/picture_model.h"
#include "wpg_builder.h"

namespace wpgtest {

vswpgconv::ReadResult ReadPictureBytes(const Bytes &file, vswpgconv::Picture &picture,
                                       const vswpgconv::PictureLimits &limits = {});

// The picture of file, which must read without error (a test failure otherwise).
vswpgconv::Picture PictureOf(const Bytes &file);

// A bitmap record (type 11) of already decoded lines, each stored as a literal run, after a start
// record; colours, when given, are a colour map from entry 0 placed before it.
Bytes BitmapFile(uint16_t width, uint16_t height, uint16_t depth, const std::vector<Bytes> &lines,
                 const std::vector<uint32_t> &colours = {});

#if VSWPG_HAVE_CAIRO
// A PNG read back through Cairo: ARGB pixels (premultiplied; the tests' pixels are opaque or
// fully clear). A PNG Cairo cannot read gives a test failure and an empty image.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image ReadPng(const std::string &bytes);
#endif

}  // namespace wpgtest
