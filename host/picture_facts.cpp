/*
 * Counts what the filter delivers while one picture is read, and puts the result into words or
 * JSON. GatherFacts clears the facts and hands ReadPicture a Counter that writes straight into
 * them; once reading is over it adds the truncation, which the read loop alone can tell. The Kind
 * tables join the two halves: a row's index is the index of its counter in the facts, both when
 * Counter adds to it and when FactsText or FactsJson prints it. The printers only read the facts,
 * and both choose between vector and bitmap details by the section kind.
 */
#include "host/picture_facts.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/json_text.h"

namespace vswpghost {

namespace {

// A kind of object or attribute: its code, its key in JSON and its words in the text.
struct Kind {
    int32_t code;
    // Goes between quotes in the JSON as it stands, so it must not need escaping.
    const char *key;
    // Used for a count of exactly 1; the plural serves the rest.
    const char *singular;
    const char *plural;
};

constexpr Kind kObjectKinds[] = {
    {VOBJ_LINE, "lines", "line", "lines"},
    {VOBJ_RECTANGLE, "rectangles", "rectangle", "rectangles"},
    {VOBJ_ELLIPSE, "ellipses", "ellipse", "ellipses"},
    {VOBJ_ARC, "arcs", "arc", "arcs"},
    {VOBJ_ARC_BIT1, "arcsBit1", "arc (ellipse flag bit 1)", "arcs (ellipse flag bit 1)"},
    {VOBJ_ARC_BIT0, "arcsBit0", "arc (ellipse flag bit 0)", "arcs (ellipse flag bit 0)"},
    {VOBJ_TEXT, "texts", "text", "texts"},
};

// VOBJ_POLY_BEGIN by its kind, 1 to 4.
constexpr Kind kPolyKinds[] = {
    {1, "polylines", "polyline", "polylines"},
    {2, "polygons", "polygon", "polygons"},
    {3, "curves", "curved polyline", "curved polylines"},
    {4, "pointLists", "point list", "point lists"},
};

constexpr Kind kAttributeKinds[] = {
    {VATTR_PEN, "pens", "pen", "pens"},
    {VATTR_BRUSH, "brushes", "brush", "brushes"},
    {VATTR_FONT, "fonts", "font", "fonts"},
    {VATTR_TEXT_COLOR, "textColors", "text colour", "text colours"},
    {VATTR_MODE, "modes", "mode", "modes"},
    {VATTR_TRANSFORM, "transforms", "transform", "transforms"},
};


// Counter indexes the arrays of the facts by table row, so a table longer than its array would be
// written past the end. The order of rows is not checked and need not be: counting and printing
// use the same table, so moving a row only changes the order of the output.
static_assert(std::size(kObjectKinds) == kObjectKindCount);
static_assert(std::size(kPolyKinds) == kPolyKindCount);
static_assert(std::size(kAttributeKinds) == kAttributeKindCount);

// Counts what the filter delivers.
class Counter : public ReadListener {
public:
    // Keeps a reference, so the facts must outlive the Counter.
    explicit Counter(PictureFacts &facts) : p_(facts) {}

    void OnSectionKind(int32_t kind) override { p_.sectionKind = kind; }
    void OnVectorHeader(const void *data) override { std::memcpy(&p_.vector, data, sizeof p_.vector); }
    void OnBitmapHeader(const void *data) override { std::memcpy(&p_.bitmap, data, sizeof p_.bitmap); }
    void OnPaletteBegin() override {
        p_.paletteSent = true;
        // A second palette starts the count again: the facts give the entries of the last one, not
        // a sum.
        p_.paletteEntries = 0;
    }
    void OnPaletteEntry(int32_t, int32_t, int32_t) override { ++p_.paletteEntries; }
    void OnScanLine(const void *, size_t) override { ++p_.scanLines; }
    void OnDrawObject(int32_t code, int32_t size, const void *payload) override {
        // The figure was counted at its VOBJ_POLY_BEGIN; counting its end too would put it among
        // the other objects.
        if (code == VOBJ_POLY_END) return;
        if (code == VOBJ_POINTS) {
            // The size is in bytes: ten VobjPoint records in one batch add 10. The test for a
            // positive size keeps a negative one from turning into a huge unsigned number.
            if (size > 0) p_.points += static_cast<uint64_t>(size) / sizeof(VobjPoint);
            return;
        }
        if (code == VOBJ_POLY_BEGIN) {
            VobjPolyBegin begin{};
            // A payload that is missing or too short leaves the kind at 0, which no row has, so
            // the figure is counted in otherPolys. The cast keeps the comparison signed; without
            // it a negative size would pass as a large one.
            if (size >= static_cast<int32_t>(sizeof begin) && payload != nullptr) std::memcpy(&begin, payload, sizeof begin);
            for (size_t i = 0; i < std::size(kPolyKinds); ++i)
                if (kPolyKinds[i].code == begin.kind) {
                    ++p_.polys[i];
                    return;
                }
            ++p_.otherPolys;
            return;
        }
        for (size_t i = 0; i < std::size(kObjectKinds); ++i)
            if (kObjectKinds[i].code == code) {
                ++p_.objects[i];
                return;
            }
        ++p_.otherObjects;
    }
    // The read loop runs with asOneCall here, so a mode attribute that merely opens a later read
    // call does not arrive and does not swell the count of modes.
    void OnDrawAttr(int32_t code, int32_t, const void *) override {
        for (size_t i = 0; i < std::size(kAttributeKinds); ++i)
            if (kAttributeKinds[i].code == code) {
                ++p_.attributes[i];
                return;
            }
        ++p_.otherAttributes;
    }

private:
    PictureFacts &p_;
};

__attribute__((format(printf, 2, 3))) void AppendFormat(std::string &out, const char *format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole line would have: for 1500 characters n is 1500, but
    // the buffer holds 1023 and the closing zero. Without the limit, append would read past the
    // buffer. A negative n is a formatting error and adds nothing.
    if (n > 0) out.append(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
}

// Whatever is not a bitmap section is treated as vector, in the text and the JSON alike.
bool IsVector(const PictureFacts &p) { return p.sectionKind != SO_SECTION_BITMAP; }

// The palette flag wins when both flags are set.
std::string ColourForm(const PictureFacts &p) {
    if (p.vector.flags & VW_VECTOR_FLAG_PALETTE) return "palette";
    if (p.vector.flags & VW_VECTOR_FLAG_RGB) return "rgb";
    return "none";
}

// "3 lines, 1 polygon" of the kinds that occur; "none" when none does.
template <size_t N>
void AppendCounts(std::string &out, const Kind (&kinds)[N], const std::array<uint64_t, N> &counts) {
    for (size_t i = 0; i < N; ++i) {
        if (counts[i] == 0) continue;
        // The test is on out, not on i, so a second call carries on the list of the first: two
        // polygons, then one line from the next table, give "2 polygons, 1 line".
        if (!out.empty()) out += ", ";
        out += std::to_string(counts[i]) + " " + (counts[i] == 1 ? kinds[i].singular : kinds[i].plural);
    }
}

// Unlike AppendCounts it writes zero counts too, so a reader of the JSON finds the same keys for
// each vector picture.
template <size_t N>
void AppendJsonCounts(std::string &out, const Kind (&kinds)[N], const std::array<uint64_t, N> &counts) {
    for (size_t i = 0; i < N; ++i) {
        // An opening brace at the end means no member has been written yet. The caller must have
        // put that brace there, as back() needs a string that is not empty.
        if (out.back() != '{') out += ", ";
        out += std::string("\"") + kinds[i].key + "\": " + std::to_string(counts[i]);
    }
}

}  // namespace

std::string FactsText(const std::string &path, int32_t type, const PictureFacts &p) {
    std::string out;
    AppendFormat(out, "file:        %s\n", path.c_str());
    AppendFormat(out, "file type:   %" PRId32 " (%s)\n", type, FileTypeName(type).c_str());
    // A file with its header is a level-1 picture here: level-2 ones have a reader of their own.
    if (type == VW_TYPE_WPG) AppendFormat(out, "level:       1 (WPG 1)\n");
    if (IsVector(p)) {
        const WpgVectorHeader &h = p.vector;
        const int width = h.right - h.left;
        // Vertical coordinates grow upwards: top 3000 and bottom 600 give a height of 2400, which
        // at 1200 units per inch is 2.00 inches.
        const int height = h.top - h.bottom;
        AppendFormat(out, "picture:     vector\n");
        AppendFormat(out, "frame:       left %d, top %d, right %d, bottom %d\n", h.left, h.top, h.right, h.bottom);
        // Units of 0 give 0.00 inches instead of a division by zero.
        AppendFormat(out, "size:        %d x %d units (%.2f x %.2f inches)\n", width, height,
                    h.unitsX ? width / static_cast<double>(h.unitsX) : 0.0,
                    h.unitsY ? height / static_cast<double>(h.unitsY) : 0.0);
        AppendFormat(out, "units:       %u x %u per inch\n", h.unitsX, h.unitsY);
        const std::string form = ColourForm(p);
        AppendFormat(out, "colours:     %s\n", form == "palette" ? "palette indices" : form == "rgb" ? "RGB values" : "none");
    } else {
        const WpgBitmapHeader &h = p.bitmap;
        AppendFormat(out, "picture:     bitmap\n");
        AppendFormat(out, "size:        %u x %u pixels\n", h.width, h.height);
        AppendFormat(out, "depth:       %u bits per pixel\n", h.bitsPerPixel);
    }
    if (p.paletteSent)
        AppendFormat(out, "palette:     sent, %u entries\n", p.paletteEntries);
    else
        AppendFormat(out, "palette:     not sent\n");
    if (IsVector(p)) {
        std::string objects;
        AppendCounts(objects, kPolyKinds, p.polys);
        AppendCounts(objects, kObjectKinds, p.objects);
        // Unknown figures and unknown objects share one number, here and in the JSON.
        if (p.otherPolys + p.otherObjects != 0) {
            if (!objects.empty()) objects += ", ";
            objects += std::to_string(p.otherPolys + p.otherObjects) + " other";
        }
        AppendFormat(out, "objects:     %s\n", objects.empty() ? "none" : objects.c_str());
        // Points are no objects of their own, so they get a separate line, left out when there are
        // none.
        if (p.points != 0) AppendFormat(out, "points:      %" PRIu64 "\n", p.points);
        std::string attributes;
        AppendCounts(attributes, kAttributeKinds, p.attributes);
        if (p.otherAttributes != 0) {
            if (!attributes.empty()) attributes += ", ";
            attributes += std::to_string(p.otherAttributes) + " other";
        }
        AppendFormat(out, "attributes:  %s\n", attributes.empty() ? "none" : attributes.c_str());
    } else {
        AppendFormat(out, "scan lines:  %" PRIu64 "\n", p.scanLines);
    }
    if (!p.truncated.empty()) AppendFormat(out, "truncated:   %s\n", p.truncated.c_str());
    return out;
}

std::string FactsJson(const std::string &path, int32_t type, const PictureFacts &p) {
    // A name that is not UTF-8 also goes in hex ("fileHex"): see host/json_text.h.
    std::string out = "{" + JsonName("file", "fileHex", path, ": ") + ", \"fileType\": " + std::to_string(type);
    // Without a header the key is absent, not null.
    if (type == VW_TYPE_WPG) out += ", \"level\": 1";
    if (IsVector(p)) {
        const WpgVectorHeader &h = p.vector;
        out += ", \"section\": \"vector\", \"frame\": {\"left\": " + std::to_string(h.left) +
               ", \"top\": " + std::to_string(h.top) + ", \"right\": " + std::to_string(h.right) +
               ", \"bottom\": " + std::to_string(h.bottom) + "}, \"units\": {\"x\": " +
               std::to_string(h.unitsX) + ", \"y\": " + std::to_string(h.unitsY) +
               "}, \"colors\": \"" + ColourForm(p) + "\"";
    } else {
        const WpgBitmapHeader &h = p.bitmap;
        out += ", \"section\": \"bitmap\", \"bitmap\": {\"width\": " + std::to_string(h.width) +
               ", \"height\": " + std::to_string(h.height) +
               ", \"bitsPerPixel\": " + std::to_string(h.bitsPerPixel) + "}";
    }
    out += std::string(", \"palette\": {\"sent\": ") + (p.paletteSent ? "true" : "false") +
           ", \"entries\": " + std::to_string(p.paletteEntries) + "}";
    if (IsVector(p)) {
        out += ", \"objects\": {";
        AppendJsonCounts(out, kPolyKinds, p.polys);
        AppendJsonCounts(out, kObjectKinds, p.objects);
        // The comma needs no test: the tables before it have always written their keys.
        out += ", \"other\": " + std::to_string(p.otherPolys + p.otherObjects) +
               "}, \"points\": " + std::to_string(p.points) + ", \"attributes\": {";
        AppendJsonCounts(out, kAttributeKinds, p.attributes);
        out += ", \"other\": " + std::to_string(p.otherAttributes) + "}";
    } else {
        out += ", \"scanLines\": " + std::to_string(p.scanLines);
    }
    // Present only for a truncated picture, so the key itself is the sign.
    if (!p.truncated.empty()) out += ", \"truncated\": " + JsonString(p.truncated);
    out += "}\n";
    return out;
}

ReadOutcome GatherFacts(const VwRtns &rtns, FileSource &source, int32_t fileType, PictureFacts &facts) {
    // Facts used for an earlier picture would otherwise add their counts to this one.
    facts = PictureFacts();
    Counter counter(facts);
    const ReadOutcome outcome = ReadPicture(rtns, source, ShowingOptions(fileType, source), counter);
    if (outcome.truncated) {
        facts.truncated = TruncationWarning(outcome);
        // Past the end of the data the filter still delivers a line, made of bytes of 255, and
        // Counter has counted it before the loop notices. If 10 lines came from the file,
        // scanLines stands at 11 and linesFromFile at 10.
        if (outcome.sectionKind == SO_SECTION_BITMAP) facts.scanLines = outcome.linesFromFile;
    }
    return outcome;
}

// Any number but the two WPG types is called forced; FactsText prints the number beside the words.
std::string FileTypeName(int32_t fileType) {
    switch (fileType) {
    case VW_TYPE_WPG: return "WPG file with its header";
    case VW_TYPE_WPG_DATA: return "WPG records without a header";
    default: return "forced";
    }
}

}  // namespace vswpghost
