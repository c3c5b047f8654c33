// Helpers for the vector tests: a picture built round the records under test, read through the
// host's call recorder, and the expected trace lines of attributes and objects.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/trace_recorder.h"
#include "wpg_builder.h"

namespace vectortest {

using Lines = std::vector<std::string>;

// The records under test, framed: WPG header, start record (100 x 50), an optional empty colour
// map (which makes the host receive the palette, so colours go out as palette indices), an opening
// line from (9, 9) to (9, 9), the records, a marker line from (0, 0) to (0, 0) and the end of the
// data. The section scan stops at the opening line, so it announces the picture whatever the
// records hold; the marker shows that the reader came out of the records at the right place.
struct Picture {
    explicit Picture(bool paletteIndices = false);
    Picture &record(uint32_t type, const wpgtest::Body &body);
    Picture &recordWithLength(uint32_t type, uint32_t length, const wpgtest::Body &body);
    Picture &raw(std::initializer_list<uint8_t> bytes);
    wpgtest::Bytes bytes() const;  // with the marker and the end of the data

    wpgtest::WpgBuilder builder;
};

// The whole trace of a file in one host mode; the working palette is reset before and after.
std::string TraceText(const wpgtest::Bytes &file,
                      vswpghost::HostMode mode = vswpghost::HostMode::Default);

// The calls the records made: the trace lines after the opening line's object and break, up to
// the marker line's object. When the marker is missing, those lines and then "<no marker>".
Lines Calls(const Picture &picture);

// Expected lines. Fields are put in memory in the machine's byte order, as the filter sends them.
std::string Attr(int32_t code, const std::string &hex);
std::string Object(int32_t code, const std::string &hex);
std::string Break(int32_t code = 10);
std::string Mode(uint16_t value);
std::string Hex16(std::initializer_list<int32_t> fields);
std::string Hex32(std::initializer_list<uint32_t> fields);
std::string HexBytes(const std::string &bytes);

}  // namespace vectortest
