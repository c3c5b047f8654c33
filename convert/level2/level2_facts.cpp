/*
 * Collects what a picture holds and prints it as text or as JSON. The picture reader runs with a
 * sink that draws nothing, while a listener adds up what it reports into one Level2Facts; both
 * printers then work from that alone. Enum values index the word tables and the counters directly.
 * Lists of bitmaps, texts and names are capped while their counters run on, so memory stays
 * bounded and the totals stay exact.
 */
#include "convert/level2/level2_facts.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "host/json_text.h"
#include "host/picture_facts.h"

namespace vswpgconv {

namespace {

// The key names the count in JSON; the two wordings serve the text form.
struct Kind {
    const char *key;
    const char *singular;
    const char *plural;
};

// By Level2Object.
constexpr Kind kObjectKinds[] = {
    {"polylines", "polyline", "polylines"},
    {"polycurves", "polycurve", "polycurves"},
    {"rectangles", "rectangle", "rectangles"},
    {"ellipses", "ellipse", "ellipses"},
    {"arcs", "arc", "arcs"},
    {"compoundPaths", "compound path", "compound paths"},
    {"bitmaps", "bitmap", "bitmaps"},
    {"textLines", "text line", "text lines"},
    {"groups", "group", "groups"},
};
// A missing or extra row stops the build here. Two rows swapped would pass and put the wrong words
// on the counts, so a change of the enum's order must be made in the table too.
static_assert(std::size(kObjectKinds) == kLevel2ObjectCount);

// By PassReason.
constexpr Kind kReasons[] = {
    {"pageSettings", "page setting", "page settings"},
    {"unknownTypes", "record of an unknown type", "records of unknown types"},
    {"embeddedData", "embedded data record", "embedded data records"},
    {"notDrawn", "record whose look is not known", "records whose look is not known"},
    {"strays", "part outside its object", "parts outside their objects"},
    {"insidePassedOver", "record inside one passed over", "records inside ones passed over"},
    {"damaged", "damaged record", "damaged records"},
    {"unknownFormats", "bitmap of an unknown format", "bitmaps of unknown formats"},
};
static_assert(std::size(kReasons) == kPassReasonCount);

// Draws nothing, keeps nothing: the read loop runs for its listener alone.
class NoDrawing : public PictureSink {
public:
    // Both calls report success, so that reading goes on for the listener instead of ending as a
    // failed sink.
    bool Begin(const Picture &) override { return true; }
    bool End(size_t) override { return true; }
};

// Writes straight into the caller's facts through a reference, so those must outlive the listener.
class FactsListener : public Level2Listener {
public:
    explicit FactsListener(Level2Facts &facts) : f_(facts) {}
    void OnStart(const Level2Start &start) override {
        f_.start = start;
        // Tells a start record that was read from the default values the facts begin with.
        f_.started = true;
    }
    void OnRecord(const Level2Record &) override { ++f_.records; }
    void OnObject(Level2Object kind) override { ++f_.objects[static_cast<size_t>(kind)]; }
    void OnPassedOver(const Level2Record &record, PassReason why, const std::string &name) override {
        Level2PassedOver &p = f_.passed[static_cast<size_t>(why)];
        ++p.records;
        // A type is one byte, so each value has its bit in the set; repeats of a type leave one
        // mark.
        p.types.set(record.type);
        // Names are kept only for the two reasons where the type number does not tell the format.
        // Each is listed once and at most 16 are kept, which also bounds the search; records
        // beyond that are still counted.
        if ((why == PassReason::EmbeddedData || why == PassReason::UnknownFormat) && p.names.size() < 16 &&
            std::find(p.names.begin(), p.names.end(), name) == p.names.end())
            p.names.push_back(name);
    }
    void OnBitmap(const Level2Bitmap &bitmap) override {
        ++f_.bitmapCount;
        // Later bitmaps are only counted; the text form gives the difference as "more".
        if (f_.bitmaps.size() < kMaxListedBitmaps) f_.bitmaps.push_back(bitmap);
    }
    void OnText(const std::string &utf8) override {
        ++f_.textCount;
        if (f_.texts.size() >= kMaxListedTexts) return;
        // Cut at a character's start, never inside one.
        size_t end = 0, chars = 0;
        // Each round takes one byte and then the continuation bytes (binary 10xxxxxx) after it:
        // for C3 A9 the second byte joins the first and both count as one character. As a round
        // always takes at least one byte, malformed text ends the loop too.
        while (end < utf8.size() && chars < kMaxTextChars) {
            ++end;
            while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
            ++chars;
        }
        f_.texts.push_back(utf8.substr(0, end));
    }

private:
    Level2Facts &f_;
};

// The attribute lets the compiler check the arguments against the format, as it does for printf:
// the format is parameter 2, its values start at 3.
__attribute__((format(printf, 2, 3))) void AppendFormat(std::string &out, const char *format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had. For a text of 3,000 characters
    // that is 3,000, while the buffer holds 1,023 and the terminator, hence the min. A negative
    // result is an encoding error and appends nothing.
    if (n > 0) out.append(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
}

const char *CompressionName(uint8_t compression) {
    switch (compression) {
    case 0: return "raw";
    case 1: return "run-length";
    default: return "unknown compression";
    }
}

// Lists the numbers in ascending order, whatever order the records came in. Types 42 and 3 give
// "3, 42", which also serves as the inside of a JSON array.
std::string TypeList(const std::bitset<256> &types) {
    std::string out;
    for (size_t t = 0; t < types.size(); ++t) {
        if (!types.test(t)) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(t);
    }
    return out;
}

std::string JsonTypes(const std::bitset<256> &types) { return "[" + TypeList(types) + "]"; }

std::string JsonNames(const std::vector<std::string> &names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + vswpghost::JsonString(names[i]);
    return out + "]";
}

}  // namespace

// Gives the plural wording, also for a single record.
const char *PassReasonWords(PassReason why) { return kReasons[static_cast<size_t>(why)].plural; }

// The facts are filled as reading goes on, so after an end other than Ended they hold what was
// found up to there. The error itself is only in the result, which the caller has to check.
Level2Result GatherLevel2Facts(FileSource &source, Level2Facts &facts, Level2Options options) {
    // Cleared first, so that facts used for a second picture do not add up with the first.
    facts = Level2Facts();
    FactsListener listener(facts);
    NoDrawing sink;
    // Replaces a listener the caller may have set. The options are a copy, so no pointer to this
    // local object stays behind with the caller.
    options.listener = &listener;
    const Level2Result result = ReadLevel2(source, sink, options);
    // An empty string stands for a complete picture; both printers test for that.
    if (result.truncated) facts.truncated = result.warning;
    facts.pages = result.pages;
    return result;
}

// One labelled line per fact. Values are padded to the same column, so a new label has to keep
// that width.
std::string Level2FactsText(const std::string &path, const Level2Facts &f) {
    std::string out;
    const WpgVectorHeader &h = f.start.header;
    AppendFormat(out, "file:        %s\n", path.c_str());
    AppendFormat(out, "level:       %u (WPG %u.%u)\n", f.start.majorVersion, f.start.majorVersion, f.start.minorVersion);
    AppendFormat(out, "picture:     vector\n");
    AppendFormat(out, "frame:       left %d, top %d, right %d, bottom %d%s\n", h.left, h.top, h.right, h.bottom,
                 f.start.frameFromViewport ? " (the viewport: the extent frames nothing)" : "");
    // The height is top minus bottom because y grows upward. A top of 1200, a bottom of 0 and 1200
    // units per inch give 1.00 inch; units of 0 print 0.00 instead of dividing.
    AppendFormat(out, "size:        %d x %d units (%.2f x %.2f inches)\n", h.right - h.left, h.top - h.bottom,
                 h.unitsX ? (h.right - h.left) / static_cast<double>(h.unitsX) : 0.0,
                 h.unitsY ? (h.top - h.bottom) / static_cast<double>(h.unitsY) : 0.0);
    AppendFormat(out, "units:       %u x %u per inch (the file's: %u x %u)\n", h.unitsX, h.unitsY, f.start.unitsX,
                 f.start.unitsY);
    // Any value other than 1 is shown as 16-bit.
    AppendFormat(out, "precision:   %s\n", f.start.precision == 1 ? "32-bit positions (16.16)" : "16-bit positions");
    AppendFormat(out, "colours:     RGB values\n");
    std::string objects;
    for (size_t i = 0; i < kLevel2ObjectCount; ++i) {
        // Kinds that do not occur are left out here, while the JSON form writes each of them with
        // its 0.
        if (f.objects[i] == 0) continue;
        if (!objects.empty()) objects += ", ";
        objects += std::to_string(f.objects[i]) + " " + (f.objects[i] == 1 ? kObjectKinds[i].singular : kObjectKinds[i].plural);
    }
    AppendFormat(out, "objects:     %s\n", objects.empty() ? "none" : objects.c_str());
    AppendFormat(out, "records:     %" PRIu64 "\n", f.records);
    if (f.bitmapCount != 0) {
        std::string bitmaps;
        for (const Level2Bitmap &b : f.bitmaps) {
            if (!bitmaps.empty()) bitmaps += "; ";
            char one[128];
            // Without a known depth only the format code is printed, since neither bits nor
            // compression would say much.
            if (b.bitsPerPixel != 0)
                std::snprintf(one, sizeof one, "%u x %u pixels, %u bits per pixel, %s", b.width, b.height, b.bitsPerPixel,
                              CompressionName(b.compression));
            else
                std::snprintf(one, sizeof one, "%u x %u pixels, colour format %u (unknown)", b.width, b.height, b.format);
            bitmaps += one;
        }
        // With 20 bitmaps counted and 16 of them listed, this adds "4 more".
        if (f.bitmapCount > f.bitmaps.size()) bitmaps += "; " + std::to_string(f.bitmapCount - f.bitmaps.size()) + " more";
        AppendFormat(out, "bitmaps:     %s\n", bitmaps.c_str());
    }
    // Quoted as a JSON string, so that a line break inside the text cannot start a new line of the
    // output.
    for (const std::string &t : f.texts) AppendFormat(out, "text:        %s\n", vswpghost::JsonString(t).c_str());
    if (f.textCount > f.texts.size())
        AppendFormat(out, "text:        %" PRIu64 " more\n", f.textCount - f.texts.size());
    AppendFormat(out, "pages:       %zu\n", f.pages);
    std::string passed;
    for (size_t i = 0; i < kPassReasonCount; ++i) {
        const Level2PassedOver &p = f.passed[i];
        if (p.records == 0) continue;
        if (!passed.empty()) passed += "; ";
        // The two plurals are chosen apart, one by records and one by distinct types: two damaged
        // records of type 7 read "2 damaged records (type 7)".
        passed += std::to_string(p.records) + " " + (p.records == 1 ? kReasons[i].singular : kReasons[i].plural) +
                  " (type" + (p.types.count() == 1 ? " " : "s ") + TypeList(p.types);
        for (const std::string &name : p.names) passed += ", " + name;
        passed += ")";
    }
    AppendFormat(out, "passed over: %s\n", passed.empty() ? "none" : passed.c_str());
    if (!f.truncated.empty()) AppendFormat(out, "truncated:   %s\n", f.truncated.c_str());
    return out;
}

// Writes one JSON object on a single line. The capped lists stand beside their full counts, so a
// consumer can tell when a list is shorter than what was found.
std::string Level2FactsJson(const std::string &path, const Level2Facts &f) {
    const WpgVectorHeader &h = f.start.header;
    // A name that is not UTF-8 also goes in hex ("fileHex"), as for a level-1 picture.
    std::string out = "{" + vswpghost::JsonName("file", "fileHex", path, ": ") +
                      ", \"level\": " + std::to_string(f.start.majorVersion) +
                      ", \"minorVersion\": " + std::to_string(f.start.minorVersion) +
                      ", \"section\": \"vector\", \"frame\": {\"left\": " + std::to_string(h.left) +
                      ", \"top\": " + std::to_string(h.top) + ", \"right\": " + std::to_string(h.right) +
                      ", \"bottom\": " + std::to_string(h.bottom) +
                      "}, \"frameFromViewport\": " + (f.start.frameFromViewport ? "true" : "false") +
                      ", \"units\": {\"x\": " + std::to_string(h.unitsX) + ", \"y\": " + std::to_string(h.unitsY) +
                      "}, \"fileUnits\": {\"x\": " + std::to_string(f.start.unitsX) + ", \"y\": " +
                      std::to_string(f.start.unitsY) + "}, \"precision\": " + (f.start.precision == 1 ? "32" : "16") +
                      ", \"colors\": \"rgb\", \"objects\": {";
    // The separator is wrapped in std::string because two character pointers cannot be joined with
    // +.
    for (size_t i = 0; i < kLevel2ObjectCount; ++i)
        out += std::string(i ? ", " : "") + "\"" + kObjectKinds[i].key + "\": " + std::to_string(f.objects[i]);
    out += "}, \"records\": " + std::to_string(f.records) + ", \"bitmapCount\": " + std::to_string(f.bitmapCount) +
           ", \"bitmaps\": [";
    for (size_t i = 0; i < f.bitmaps.size(); ++i) {
        const Level2Bitmap &b = f.bitmaps[i];
        out += std::string(i ? ", " : "") + "{\"width\": " + std::to_string(b.width) + ", \"height\": " +
               std::to_string(b.height) + ", \"colorFormat\": " + std::to_string(b.format) +
               ", \"bitsPerPixel\": " + std::to_string(b.bitsPerPixel) + ", \"compression\": " +
               std::to_string(b.compression) + "}";
    }
    out += "], \"textCount\": " + std::to_string(f.textCount) + ", \"texts\": " + JsonNames(f.texts) +
           ", \"pages\": " + std::to_string(f.pages) + ", \"passedOver\": {";
    // Each reason gets its key even when nothing was passed over for it, so consumers can rely on
    // the keys; "names" appears only when there are some.
    for (size_t i = 0; i < kPassReasonCount; ++i) {
        const Level2PassedOver &p = f.passed[i];
        out += std::string(i ? ", " : "") + "\"" + kReasons[i].key + "\": {\"records\": " + std::to_string(p.records) +
               ", \"types\": " + JsonTypes(p.types);
        if (!p.names.empty()) out += ", \"names\": " + JsonNames(p.names);
        out += "}";
    }
    out += "}";
    // The key is absent for a complete picture: its presence is the sign of a cut file.
    if (!f.truncated.empty()) out += ", \"truncated\": " + vswpghost::JsonString(f.truncated);
    out += "}\n";
    return out;
}

}  // namespace vswpgconv
