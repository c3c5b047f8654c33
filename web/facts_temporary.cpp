// TEMPORARY, to be replaced when the host layer gathers the facts of `wpgconv info` itself: until
// then this is a copy of the gathering and the JSON of tools/wpgconv/info_command.cpp (and of the
// refusal words of tools/wpgconv/driver.cpp), reading from a FileSource instead of a path. The
// page's tests compare its output with `wpgconv info --json`, so a drift shows there. The page
// count asks the converter for a page beyond any picture and reads the count from its refusal;
// it goes when ConvertResult reports the pages of the picture it read.
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "convert/convert.h"
#include "convert/output_sink.h"
#include "host/stream.h"
#include "host/trace_recorder.h"
#include "web/facts.h"

namespace vswpgweb {

namespace {

struct Kind {
    int32_t code;
    const char *key;
};

constexpr Kind kObjectKinds[] = {
    {VOBJ_LINE, "lines"},      {VOBJ_RECTANGLE, "rectangles"}, {VOBJ_ELLIPSE, "ellipses"},
    {VOBJ_ARC, "arcs"},        {VOBJ_ARC_BIT1, "arcsBit1"},    {VOBJ_ARC_BIT0, "arcsBit0"},
    {VOBJ_TEXT, "texts"},
};

constexpr Kind kPolyKinds[] = {{1, "polylines"}, {2, "polygons"}, {3, "curves"}, {4, "pointLists"}};

constexpr Kind kAttributeKinds[] = {
    {VATTR_PEN, "pens"},   {VATTR_BRUSH, "brushes"}, {VATTR_FONT, "fonts"}, {VATTR_TEXT_COLOR, "textColors"},
    {VATTR_MODE, "modes"}, {VATTR_TRANSFORM, "transforms"},
};

constexpr uint64_t kReadLimit = 1000000;

struct Picture {
    int32_t sectionKind = 0;
    bool gaveUp = false;
    WpgVectorHeader vector{};
    WpgBitmapHeader bitmap{};
    bool paletteSent = false;
    uint32_t paletteEntries = 0;
    std::array<uint64_t, std::size(kObjectKinds)> objects{};
    std::array<uint64_t, std::size(kPolyKinds)> polys{};
    uint64_t otherPolys = 0;
    uint64_t points = 0;
    uint64_t otherObjects = 0;
    std::array<uint64_t, std::size(kAttributeKinds)> attributes{};
    uint64_t otherAttributes = 0;
    uint64_t scanLines = 0;
    bool bitmapEnded = false;
};

Picture *PictureOf(uint32_t user1, uint32_t user2) { return vswpghost::JoinPointer<Picture>(user1, user2); }

int32_t OnBreak(int32_t code, int32_t, uint32_t user1, uint32_t user2) {
    Picture *p = PictureOf(user1, user2);
    if (code == SO_BREAK_END && p->sectionKind == SO_SECTION_BITMAP) p->bitmapEnded = true;
    return 0;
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
    std::memcpy(&PictureOf(user1, user2)->vector, data, sizeof(WpgVectorHeader));
    return 0;
}

int32_t OnBitmapHeader(const void *data, uint32_t user1, uint32_t user2) {
    std::memcpy(&PictureOf(user1, user2)->bitmap, data, sizeof(WpgBitmapHeader));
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

template <size_t N>
bool Count(const Kind (&kinds)[N], std::array<uint64_t, N> &counts, int32_t code) {
    for (size_t i = 0; i < N; ++i)
        if (kinds[i].code == code) {
            ++counts[i];
            return true;
        }
    return false;
}

int32_t OnDrawObject(int32_t code, int32_t size, const void *payload, uint32_t user1, uint32_t user2) {
    Picture *p = PictureOf(user1, user2);
    if (code == VOBJ_POLY_END) return 0;
    if (code == VOBJ_POINTS) {
        if (size > 0) p->points += static_cast<uint64_t>(size) / sizeof(VobjPoint);
        return 0;
    }
    if (code == VOBJ_POLY_BEGIN) {
        VobjPolyBegin begin{};
        if (size >= static_cast<int32_t>(sizeof begin) && payload != nullptr) std::memcpy(&begin, payload, sizeof begin);
        if (!Count(kPolyKinds, p->polys, begin.kind)) ++p->otherPolys;
        return 0;
    }
    if (!Count(kObjectKinds, p->objects, code)) ++p->otherObjects;
    return 0;
}

int32_t OnDrawAttr(int32_t code, int32_t, const void *, uint32_t user1, uint32_t user2) {
    Picture *p = PictureOf(user1, user2);
    if (!Count(kAttributeKinds, p->attributes, code)) ++p->otherAttributes;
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

const char *ColourForm(const Picture &p) {
    if (p.vector.flags & VW_VECTOR_FLAG_PALETTE) return "palette";
    if (p.vector.flags & VW_VECTOR_FLAG_RGB) return "rgb";
    return "none";
}

template <size_t N>
void AppendJsonCounts(std::string &out, const Kind (&kinds)[N], const std::array<uint64_t, N> &counts) {
    for (size_t i = 0; i < N; ++i) {
        if (out.back() != '{') out += ", ";
        out += std::string("\"") + kinds[i].key + "\": " + std::to_string(counts[i]);
    }
}

std::string Json(const std::string &name, int32_t type, const Picture &p) {
    std::string out = "{\"file\": " + JsonString(name) + ", \"fileType\": " + std::to_string(type);
    if (IsVector(p)) {
        const WpgVectorHeader &h = p.vector;
        out += ", \"section\": \"vector\", \"frame\": {\"left\": " + std::to_string(h.left) +
               ", \"top\": " + std::to_string(h.top) + ", \"right\": " + std::to_string(h.right) +
               ", \"bottom\": " + std::to_string(h.bottom) + "}, \"units\": {\"x\": " + std::to_string(h.unitsX) +
               ", \"y\": " + std::to_string(h.unitsY) + "}, \"colors\": \"" + ColourForm(p) + "\"";
    } else {
        const WpgBitmapHeader &h = p.bitmap;
        out += ", \"section\": \"bitmap\", \"bitmap\": {\"width\": " + std::to_string(h.width) +
               ", \"height\": " + std::to_string(h.height) + ", \"bitsPerPixel\": " + std::to_string(h.bitsPerPixel) +
               "}";
    }
    out += std::string(", \"palette\": {\"sent\": ") + (p.paletteSent ? "true" : "false") +
           ", \"entries\": " + std::to_string(p.paletteEntries) + "}";
    if (IsVector(p)) {
        out += ", \"objects\": {";
        AppendJsonCounts(out, kPolyKinds, p.polys);
        AppendJsonCounts(out, kObjectKinds, p.objects);
        out += ", \"other\": " + std::to_string(p.otherPolys + p.otherObjects) + "}, \"points\": " +
               std::to_string(p.points) + ", \"attributes\": {";
        AppendJsonCounts(out, kAttributeKinds, p.attributes);
        out += ", \"other\": " + std::to_string(p.otherAttributes) + "}";
    } else {
        out += ", \"scanLines\": " + std::to_string(p.scanLines);
    }
    return out + "}\n";
}

std::string OpenRefusal(int32_t result, int32_t fileType) {
    switch (result) {
    case VW_ERR_FILE_TYPE:
        return "file type " + std::to_string(fileType) +
               " is not one this filter reads (it reads 1507, a WPG file with its header, and 5001, "
               "WPG records without a header)";
    case VW_ERR_PROTECTED: return "protected (encrypted) file: the filter cannot read it";
    case VW_ERR_NO_MEMORY: return "out of memory: the filter could not allocate its line buffer";
    case VW_ERR_UNSUPPORTED: return "unsupported WPG file (its second type byte is 48)";
    default: return "the filter refused the file (open result " + std::to_string(result) + ")";
    }
}

// The file object of one reading, given back however the reading ends.
class Opened {
public:
    explicit Opened(vswpghost::FileSource &source) : source_(source), file_(source.Open()) {}
    ~Opened() {
        if (file_ != nullptr) source_.Release(file_);
    }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
    BlockFile *get() const { return file_; }

private:
    vswpghost::FileSource &source_;
    BlockFile *file_;
};

int32_t DetectedType(vswpghost::FileSource &source) {
    Opened file(source);
    if (file.get() == nullptr) return VW_TYPE_WPG_DATA;
    uint8_t head[4] = {};
    uint32_t got = 0;
    if (file.get()->read(file.get(), head, sizeof head, &got) != 0) got = 0;
    return vswpghost::DetectFileType(head, got);
}

}  // namespace

bool PictureFacts(const VwRtns &rtns, vswpghost::FileSource &source, const std::string &name, std::string &json,
                  std::string &error) {
    const int32_t type = DetectedType(source);
    Opened file(source);
    if (file.get() == nullptr) {
        error = "cannot open the file: out of memory";
        return false;
    }
    Picture picture;
    {
        vswpghost::Stream stream(rtns);
        if (!stream.Begin(file.get())) {
            error = "out of memory: the filter could not start a stream";
            return false;
        }
        Install(stream, picture);
        const int32_t opened = stream.Open(type);
        if (opened < 0) {
            error = OpenRefusal(opened, type);
            return false;
        }
        if (stream.Section() == -1) {
            error = "no picture found: the data ends before any drawing or bitmap record";
            return false;
        }
        if (picture.gaveUp) {
            error = "the picture was given up: its frame is empty (no start record before the first drawing "
                    "record, or a width or height of 0 or 32768 or more)";
            return false;
        }
        for (uint64_t reads = 0;; ++reads) {
            if (reads == kReadLimit) {
                error = "the picture does not end within 1,000,000 read calls";
                return false;
            }
            const int32_t read = stream.Read();
            if (IsVector(picture) ? read == -1 : picture.bitmapEnded) break;
        }
    }
    json = Json(name, type, picture);
    return true;
}

size_t PageCount(const VwRtns &rtns, vswpghost::FileSource &source) {
    // Asking for a page past any picture reads the whole picture, draws nothing and refuses with
    // "page N does not exist (the picture has K pages)".
    vswpgconv::ConvertOptions options;
    options.page = SIZE_MAX;
    vswpgconv::StringSink sink;
    const vswpgconv::ConvertResult result = vswpgconv::Convert(rtns, source, options, sink);
    static constexpr char kHas[] = "(the picture has ";
    const size_t at = result.message.find(kHas);
    if (result.status != vswpgconv::ConvertStatus::Refused || at == std::string::npos) return 1;
    size_t pages = 0;
    for (size_t i = at + sizeof kHas - 1; i < result.message.size() && pages < SIZE_MAX / 10; ++i) {
        const char c = result.message[i];
        if (c < '0' || c > '9') break;
        pages = pages * 10 + static_cast<size_t>(c - '0');
    }
    return pages == 0 ? 1 : pages;
}

}  // namespace vswpgweb
