// The facts of a picture at a glance, as `wpgconv info` and the browser page show them: the file
// type it was opened with, vector or bitmap, the frame or the bitmap size and depth, the units, the
// palette, and how many objects and attributes of each kind (or scan lines) the filter delivered.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/file_source.h"
#include "host/read_loop.h"
#include "vswpg/vswpg.h"

namespace vswpghost {

constexpr size_t kObjectKindCount = 7;     // lines, rectangles, ellipses, three arcs, texts
constexpr size_t kPolyKindCount = 4;       // polylines, polygons, curves, point lists
constexpr size_t kAttributeKindCount = 6;  // pens, brushes, fonts, text colours, modes, transforms

struct PictureFacts {
    int32_t sectionKind = 0;
    WpgVectorHeader vector{};
    WpgBitmapHeader bitmap{};
    bool paletteSent = false;
    uint32_t paletteEntries = 0;
    std::array<uint64_t, kObjectKindCount> objects{};
    std::array<uint64_t, kPolyKindCount> polys{};
    uint64_t otherPolys = 0;    // VOBJ_POLY_BEGIN of another kind
    uint64_t points = 0;        // points sent in VOBJ_POINTS batches
    uint64_t otherObjects = 0;  // object codes without a name here
    std::array<uint64_t, kAttributeKindCount> attributes{};
    uint64_t otherAttributes = 0;
    uint64_t scanLines = 0;
    // The file ends before the picture does: the warning, else empty.
    std::string truncated;
};

// Reads the picture of source (as one read call would deliver it, with the end of the data
// tracked) and gathers its facts. The outcome says how reading ended; facts are whole only when
// it is Ended.
ReadOutcome GatherFacts(const VwRtns &rtns, FileSource &source, int32_t fileType, PictureFacts &facts);

// The facts as lines of text, and as one JSON object (a line); path is the file's name as given.
std::string FactsText(const std::string &path, int32_t type, const PictureFacts &facts);
std::string FactsJson(const std::string &path, int32_t type, const PictureFacts &facts);

// The words for a file-type number.
std::string FileTypeName(int32_t fileType);

}  // namespace vswpghost
