// Reading a PNG back in a test with the PNG library: its header and its pixels as RGBA, tRNS
// applied, so a test compares what a viewer shows with what it wrote. Also base64, for the PNG an
// SVG embeds.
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

// Standard base64 (as in a data URI) back to bytes; "<bad character>" for text that is not.
std::string DecodeBase64(const std::string &text);

// A zlib stream inflated: its bytes, and whether it is one whole stream (its checksum good) that
// ends where the data does.
struct Inflated {
    std::string bytes;
    bool whole = false;
};
Inflated InflateZlib(const void *data, size_t size);

// The first pixels (at most count) of the first row of a PNG, or of the first PNG an SVG holds
// (svg true), as colours 0xRRGGBB; empty when there is none.
std::vector<uint32_t> FirstRowColours(const std::string &out, bool svg, size_t count);

}  // namespace wpgtest
