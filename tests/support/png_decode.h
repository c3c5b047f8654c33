// Reading a PNG back in a test with the PNG library: its header and its pixels as RGBA, tRNS
// applied, so a test compares what a viewer shows with what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wpgtest {

struct DecodedPng {
    bool ok = false;
    std::string error;
    uint32_t width = 0, height = 0;
    uint8_t bitDepth = 0, colourType = 0;
    bool hasTrns = false;
    std::vector<uint8_t> rgba;  // width x height x 4

    const uint8_t *pixel(uint32_t x, uint32_t y) const { return rgba.data() + (size_t{y} * width + x) * 4; }
};

DecodedPng DecodePng(const std::string &png);

}  // namespace wpgtest
