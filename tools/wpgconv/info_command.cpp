// wpgconv info: what a user wants to know about a picture at a glance: the file type it was opened
// with, vector or bitmap, the frame or the bitmap size and depth, the units, the palette, and how
// many objects and attributes of each kind (or scan lines) the filter delivered.
#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "convert/output_sink.h"
#include "driver.h"
#include "host/data_end.h"
#include "host/disk_file.h"
#include "host/stream.h"
#include "input_file.h"

namespace wpgconv {

namespace {

const char kHelp[] =
    "Usage: wpgconv info FILE [--json] [--type N]\n"
    "\n"
    "Reads the picture in FILE through the filter and describes it: the file-type number used,\n"
    "whether it is a vector picture or a bitmap, the frame (vector) or the size and bits per pixel\n"
    "(bitmap), the units, the palette the filter sent, and the count of objects and attributes by\n"
    "kind (vector) or of scan lines (bitmap).\n"
    "\n"
    "Options:\n"
    "  --json      print one JSON object instead of text\n"
    "  --type N    open with file-type number N instead of the one the file's first bytes announce\n"
    "  -h, --help  show this help\n"
    "\n"
    "FILE '-' reads standard input.\n"
    "\n"
    "Exit status 0 on success; 1 when the file cannot be read as a picture or standard output\n"
    "cannot be written (one line on standard error says why); 2 for a usage error.\n";

// A kind of object or attribute: its code, its key in JSON and its words in the text.
struct Kind {
    int32_t code;
    const char *key;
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

constexpr uint64_t kReadLimit = 1000000;

// What the output routines gather.
struct Picture {
    int32_t sectionKind = 0;
    bool gaveUp = false;
    bool haveVectorHeader = false;
    WpgVectorHeader vector{};
    bool haveBitmapHeader = false;
    WpgBitmapHeader bitmap{};
    bool paletteSent = false;
    uint32_t paletteEntries = 0;
    std::array<uint64_t, std::size(kObjectKinds)> objects{};
    std::array<uint64_t, std::size(kPolyKinds)> polys{};
    uint64_t otherPolys = 0;     // VOBJ_POLY_BEGIN of another kind
    uint64_t points = 0;         // points sent in VOBJ_POINTS batches
    uint64_t otherObjects = 0;   // object codes without a name here
    std::array<uint64_t, std::size(kAttributeKinds)> attributes{};
    uint64_t otherAttributes = 0;
    uint64_t scanLines = 0;
    int32_t lastBreak = 0;
    bool openingMode = false;  // the next attribute may be the mode that opens a read call
    std::string cut;  // why the picture is cut short; empty when it is whole
};

Picture *PictureOf(uint32_t user1, uint32_t user2) { return vswpghost::JoinPointer<Picture>(user1, user2); }

int32_t OnBreak(int32_t code, int32_t, uint32_t user1, uint32_t user2) {
    PictureOf(user1, user2)->lastBreak = code;
    return 1;  // one object or line per read call, to find the first from beyond the end (host/data_end.h)
}

int32_t OnSectionKind(int32_t kind, uint32_t user1, uint32_t user2) {
    PictureOf(user1, user2)->sectionKind = kind;
    return 0;
}

int32_t OnGiveUp(int32_t, uint32_t user1, uint32_t user2) {
    PictureOf(user1, user2)->gaveUp = true;
    return 0;
}

int32_t OnVectorHeader(const void *data, uint32_t user1, uint32_t user2) {
    Picture *p = PictureOf(user1, user2);
    std::memcpy(&p->vector, data, sizeof p->vector);
    p->haveVectorHeader = true;
    return 0;
}

int32_t OnBitmapHeader(const void *data, uint32_t user1, uint32_t user2) {
    Picture *p = PictureOf(user1, user2);
    std::memcpy(&p->bitmap, data, sizeof p->bitmap);
    p->haveBitmapHeader = true;
    return 0;
}

int32_t OnPaletteBegin(uint32_t user1, uint32_t user2) {
    Picture *p = PictureOf(user1, user2);
    p->paletteSent = true;
    p->paletteEntries = 0;
    return 0;
}

int32_t OnPaletteEntry(int32_t, int32_t, int32_t, uint32_t user1, uint32_t user2) {
    ++PictureOf(user1, user2)->paletteEntries;
    return 0;
}

int32_t OnScanLine(const void *, uint32_t user1, uint32_t user2) {
    ++PictureOf(user1, user2)->scanLines;
    return 0;
}

int32_t OnDrawObject(int32_t code, int32_t size, const void *payload, uint32_t user1, uint32_t user2) {
    Picture *p = PictureOf(user1, user2);
    p->openingMode = false;
    if (code == VOBJ_POLY_END) return 0;
    if (code == VOBJ_POINTS) {
        if (size > 0) p->points += static_cast<uint64_t>(size) / sizeof(VobjPoint);
        return 0;
    }
    if (code == VOBJ_POLY_BEGIN) {
        VobjPolyBegin begin{};
        if (size >= static_cast<int32_t>(sizeof begin) && payload != nullptr)
            std::memcpy(&begin, payload, sizeof begin);
        for (size_t i = 0; i < std::size(kPolyKinds); ++i)
            if (kPolyKinds[i].code == begin.kind) {
                ++p->polys[i];
                return 0;
            }
        ++p->otherPolys;
        return 0;
    }
    for (size_t i = 0; i < std::size(kObjectKinds); ++i)
        if (kObjectKinds[i].code == code) {
            ++p->objects[i];
            return 0;
        }
    ++p->otherObjects;
    return 0;
}

int32_t OnDrawAttr(int32_t code, int32_t, const void *, uint32_t user1, uint32_t user2) {
    Picture *p = PictureOf(user1, user2);
    // The mode that opens every read call after the first is not the picture's: counted, it would
    // make the counts depend on how the picture was read.
    const bool opening = p->openingMode && code == VATTR_MODE;
    p->openingMode = false;
    if (opening) return 0;
    for (size_t i = 0; i < std::size(kAttributeKinds); ++i)
        if (kAttributeKinds[i].code == code) {
            ++p->attributes[i];
            return 0;
        }
    ++p->otherAttributes;
    return 0;
}

void Install(vswpghost::Stream &stream, Picture &picture) {
    stream.SetRoutine(SO_BREAK, reinterpret_cast<SoRtn>(&OnBreak));
    stream.SetRoutine(SO_SECTION_KIND, reinterpret_cast<SoRtn>(&OnSectionKind));
    stream.SetRoutine(SO_GIVE_UP, reinterpret_cast<SoRtn>(&OnGiveUp));
    stream.SetRoutine(SO_VECTOR_HEADER, reinterpret_cast<SoRtn>(&OnVectorHeader));
    stream.SetRoutine(SO_BITMAP_HEADER, reinterpret_cast<SoRtn>(&OnBitmapHeader));
    stream.SetRoutine(SO_PALETTE_BEGIN, reinterpret_cast<SoRtn>(&OnPaletteBegin));
    stream.SetRoutine(SO_PALETTE_ENTRY, reinterpret_cast<SoRtn>(&OnPaletteEntry));
    stream.SetRoutine(SO_SCAN_LINE, reinterpret_cast<SoRtn>(&OnScanLine));
    stream.SetRoutine(SO_DRAW_OBJECT, reinterpret_cast<SoRtn>(&OnDrawObject));
    stream.SetRoutine(SO_DRAW_ATTR, reinterpret_cast<SoRtn>(&OnDrawAttr));
    stream.SetUserPointer(&picture);
}

// printf into out.
__attribute__((format(printf, 2, 3))) void Append(std::string &out, const char *format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n <= 0) return;
    if (static_cast<size_t>(n) < sizeof line) {
        out.append(line, static_cast<size_t>(n));
        return;
    }
    std::string longer(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(longer.data(), longer.size(), format, args);
    va_end(args);
    out.append(longer.data(), static_cast<size_t>(n));
}

std::string JsonString(const std::string &s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

bool IsVector(const Picture &p) { return p.sectionKind != SO_SECTION_BITMAP; }

std::string ColourForm(const Picture &p) {
    if (p.vector.flags & VW_VECTOR_FLAG_PALETTE) return "palette";
    if (p.vector.flags & VW_VECTOR_FLAG_RGB) return "rgb";
    return "none";
}

// "3 lines, 1 polygon" of the kinds that occur; "none" when none does.
template <size_t N>
void AppendCounts(std::string &out, const Kind (&kinds)[N], const std::array<uint64_t, N> &counts) {
    for (size_t i = 0; i < N; ++i) {
        if (counts[i] == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(counts[i]) + " " + (counts[i] == 1 ? kinds[i].singular : kinds[i].plural);
    }
}

template <size_t N>
void AppendJsonCounts(std::string &out, const Kind (&kinds)[N], const std::array<uint64_t, N> &counts) {
    for (size_t i = 0; i < N; ++i) {
        if (out.back() != '{') out += ", ";
        out += std::string("\"") + kinds[i].key + "\": " + std::to_string(counts[i]);
    }
}

std::string Text(const std::string &path, int32_t type, const Picture &p) {
    std::string out;
    Append(out, "file:        %s\n", path.c_str());
    Append(out, "file type:   %" PRId32 " (%s)\n", type, FileTypeName(type).c_str());
    if (IsVector(p)) {
        const WpgVectorHeader &h = p.vector;
        const int width = h.right - h.left;
        const int height = h.top - h.bottom;
        Append(out, "picture:     vector\n");
        Append(out, "frame:       left %d, top %d, right %d, bottom %d\n", h.left, h.top, h.right, h.bottom);
        Append(out, "size:        %d x %d units (%.2f x %.2f inches)\n", width, height,
                    h.unitsX ? width / static_cast<double>(h.unitsX) : 0.0,
                    h.unitsY ? height / static_cast<double>(h.unitsY) : 0.0);
        Append(out, "units:       %u x %u per inch\n", h.unitsX, h.unitsY);
        const std::string form = ColourForm(p);
        Append(out, "colours:     %s\n", form == "palette" ? "palette indices" : form == "rgb" ? "RGB values" : "none");
    } else {
        const WpgBitmapHeader &h = p.bitmap;
        Append(out, "picture:     bitmap\n");
        Append(out, "size:        %u x %u pixels\n", h.width, h.height);
        Append(out, "depth:       %u bits per pixel\n", h.bitsPerPixel);
    }
    if (p.paletteSent)
        Append(out, "palette:     sent, %u entries\n", p.paletteEntries);
    else
        Append(out, "palette:     not sent\n");
    if (IsVector(p)) {
        std::string objects;
        AppendCounts(objects, kPolyKinds, p.polys);
        AppendCounts(objects, kObjectKinds, p.objects);
        if (p.otherPolys + p.otherObjects != 0) {
            if (!objects.empty()) objects += ", ";
            objects += std::to_string(p.otherPolys + p.otherObjects) + " other";
        }
        Append(out, "objects:     %s\n", objects.empty() ? "none" : objects.c_str());
        if (p.points != 0) Append(out, "points:      %" PRIu64 "\n", p.points);
        std::string attributes;
        AppendCounts(attributes, kAttributeKinds, p.attributes);
        if (p.otherAttributes != 0) {
            if (!attributes.empty()) attributes += ", ";
            attributes += std::to_string(p.otherAttributes) + " other";
        }
        Append(out, "attributes:  %s\n", attributes.empty() ? "none" : attributes.c_str());
    } else {
        Append(out, "scan lines:  %" PRIu64 "\n", p.scanLines);
    }
    if (!p.cut.empty()) Append(out, "cut short:   %s\n", p.cut.c_str());
    return out;
}

std::string Json(const std::string &path, int32_t type, const Picture &p) {
    std::string out = "{\"file\": " + JsonString(path) + ", \"fileType\": " + std::to_string(type);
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
        out += ", \"other\": " + std::to_string(p.otherPolys + p.otherObjects) +
               "}, \"points\": " + std::to_string(p.points) + ", \"attributes\": {";
        AppendJsonCounts(out, kAttributeKinds, p.attributes);
        out += ", \"other\": " + std::to_string(p.otherAttributes) + "}";
    } else {
        out += ", \"scanLines\": " + std::to_string(p.scanLines);
    }
    out += std::string(", \"cutShort\": ") + (p.cut.empty() ? "false" : "true");
    if (!p.cut.empty()) out += ", \"cut\": " + JsonString(p.cut);
    out += "}\n";
    return out;
}

int Run(const std::vector<std::string> &args) {
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, {{"--json", false}, {"--type", true}}, parsed, error)) return UsageError("info", error);
    if (parsed.help) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (parsed.positional.size() != 1)
        return UsageError("info", parsed.positional.empty() ? "no FILE given" : "only one FILE, please");
    int32_t forced = 0;
    if (parsed.has("--type") && !ParseFileType(parsed.values["--type"], forced))
        return UsageError("info", "--type needs a 32-bit number, not '" + parsed.values["--type"] + "'");

    const std::string &path = parsed.positional[0];
    InputFile input;
    if (!input.Open(path, error)) return FileError(path, error);
    int32_t type = 0;
    if (!ProbeFile(input.readPath(), type, error)) return FileError(path, error);
    if (parsed.has("--type")) type = forced;
    vswpghost::Loader loader;
    if (!LoadFilter(loader)) return kExitPicture;

    int openError = 0;
    vswpghost::BlockFilePtr file(vswpghost::OpenDiskFile(input.readPath(), &openError));
    if (file == nullptr) return FileError(path, std::string("cannot open the file: ") + std::strerror(openError));
    Picture picture;
    vswpghost::Stream stream(loader.rtns());
    if (!stream.Begin(file.get())) return FileError(path, "out of memory: the filter could not start a stream");
    Install(stream, picture);

    const vswpghost::SourceFacts facts = vswpghost::Examine(input.source());
    const std::string notAPicture = vswpghost::NotAPicture(facts);
    const int32_t opened = stream.Open(type);
    if (opened == VW_ERR_PROTECTED && !notAPicture.empty()) return FileError(path, notAPicture);
    if (opened < 0) return FileError(path, OpenRefusal(opened, type));
    if (stream.Section() == -1)
        return FileError(path, !notAPicture.empty()
                                   ? notAPicture
                                   : "no picture found: the data ends before any drawing or bitmap record");
    if (picture.gaveUp)
        return FileError(path, !notAPicture.empty() ? notAPicture
                                                    : "the picture was given up: its frame is empty (no start "
                                                      "record before the first drawing record, or a width or "
                                                      "height of 0 or 32768 or more)");
    vswpghost::DataEnd end(facts.size, !IsVector(picture));
    for (uint64_t idle = 0, reads = 0;;) {
        if (idle == kReadLimit) return FileError(path, "the picture does not end within 1,000,000 read calls");
        const Picture before = picture;
        picture.lastBreak = 0;
        picture.openingMode = reads++ != 0;
        const int32_t read = stream.Read();
        const vswpghost::Piece piece = end.After(stream, read, picture.lastBreak);
        if (piece == vswpghost::Piece::Beyond) picture = before;
        if (piece == vswpghost::Piece::Beyond || piece == vswpghost::Piece::Cut) {
            picture.cut = IsVector(picture) ? "the file ends before the picture does (its end record is missing or cut)"
                                            : "the file ends before the picture does: " +
                                                  std::to_string(picture.scanLines) + " of " +
                                                  std::to_string(picture.bitmap.height) + " lines";
            break;
        }
        if (piece == vswpghost::Piece::End) break;
        if (picture.lastBreak != SO_BREAK_OBJECT && picture.lastBreak != SO_BREAK_SCAN_LINE) ++idle;
    }
    stream.End();

    const std::string text = parsed.has("--json") ? Json(path, type, picture) : Text(path, type, picture);
    vswpgconv::FdSink out(STDOUT_FILENO);
    if (!out.Put(text) || !out.Flush()) return StdoutError(out.error());
    return kExitOk;
}

}  // namespace

const Command kInfoCommand = {"info", "describe the picture: type, frame or bitmap size, palette, object counts",
                              kHelp, &Run};

}  // namespace wpgconv
