// Fuzz target: the converter's level-2 reader (convert/level2/), the input a whole file. It is read
// into a sink that checks what every picture the reader hands on must be, read again through a
// file object that gives at most 7 bytes a read and must give exactly the same calls, and its facts
// gathered and written as text and JSON.
//
// What the sink checks: the frame is not empty; every outline starts with a move and holds finite
// points; gradients have two or more stops in increasing order; a placed bitmap's rows are whole
// and its box finite; a text item's characters lie in its window; nothing comes after the end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/level2/level2.h"
#include "convert/level2/level2_facts.h"
#include "host/memory_file.h"

#include "fuzz/fuzz_options.h"

namespace {

using vswpgconv::PathPoint;

[[noreturn]] void Fail(const char *what) {
    std::fprintf(stderr, "fuzz_level2: %s\n", what);
    std::abort();
}

void Check(bool ok, const char *what) {
    if (!ok) Fail(what);
}

bool Finite(PathPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Folds every call into a hash, checking each one.
class CheckingSink : public vswpgconv::PictureSink {
public:
    bool Begin(const vswpgconv::Picture &picture) override {
        Check(!begun_, "Begin twice");
        begun_ = true;
        const WpgVectorHeader &h = picture.vector.header;
        Check(picture.kind == vswpgconv::PictureKind::Vector && h.right > h.left && h.top > h.bottom,
              "an empty or bitmap frame");
        Mix(1, static_cast<uint64_t>(h.right) << 16 | static_cast<uint16_t>(h.top));
        return true;
    }
    bool Shape(const vswpgconv::VectorPicture &, const vswpgconv::Shape &shape, size_t page) override {
        Live(page);
        const auto &segments = shape.outline.segments;
        Check(!segments.empty() && segments[0].kind == vswpgconv::SegmentKind::Move, "an outline without a first move");
        for (const auto &s : segments)
            for (const PathPoint &p : s.p) Check(Finite(p), "a point that is not finite");
        const vswpgconv::Paint &fill = shape.fill;
        if (fill.kind == vswpgconv::PaintKind::Linear || fill.kind == vswpgconv::PaintKind::Radial) {
            Check(fill.stops.size() >= 2, "a gradient of fewer than two stops");
            for (size_t i = 1; i < fill.stops.size(); ++i)
                Check(fill.stops[i].offset >= fill.stops[i - 1].offset, "gradient stops out of order");
            Check(Finite(fill.from) && Finite(fill.to) && Finite(fill.centre) && std::isfinite(fill.radius),
                  "gradient geometry that is not finite");
        }
        Check(std::isfinite(shape.stroke.width) && shape.stroke.width >= 0, "a stroke width below 0");
        Mix(2, segments.size());
        return true;
    }
    bool TakesBitmaps() const override { return true; }
    bool Bitmap(const vswpgconv::VectorPicture &, const vswpgconv::PlacedBitmap &placed, size_t page) override {
        Live(page);
        const vswpgconv::BitmapPicture &b = *placed.bitmap;
        Check(b.linesReceived > 0 && b.linesReceived <= b.header.height, "bitmap rows beyond its height");
        Check(b.lines.size() == size_t{b.linesReceived} * b.bytesPerLine, "bitmap rows that are not whole");
        Check(b.header.bitsPerPixel == 24 || b.palette.size() >= 2, "an indexed bitmap without colours");
        Check(Finite({placed.left, placed.bottom}) && Finite({placed.right, placed.top}), "a bitmap box not finite");
        Mix(3, uint64_t{b.header.width} << 32 | b.linesReceived);
        return true;
    }
    bool Item(const vswpgconv::VectorPicture &window, const vswpgconv::Item &item, size_t page) override {
        Live(page);
        Check(item.kind == vswpgconv::ItemKind::Text && window.states.size() == 1, "an item that is no text");
        Check(uint64_t{item.first} + item.count <= window.text.size() && item.count > 0, "text beyond its window");
        Mix(4, item.count);
        return true;
    }
    bool End(size_t pages) override {
        Live(pages);
        ended_ = true;
        Mix(5, pages);
        return true;
    }
    uint64_t hash() const { return hash_; }

private:
    void Live(size_t page) {
        Check(begun_ && !ended_, "a call outside Begin and End");
        Check(page == 1, "a page other than the first");
    }
    void Mix(uint64_t kind, uint64_t value) { hash_ = (hash_ ^ (kind << 56 ^ value)) * 0x100000001B3ull; }

    bool begun_ = false, ended_ = false;
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Each Open a fresh file object over the input with the given faults.
class Source : public vswpghost::FileSource {
public:
    Source(const std::vector<uint8_t> &bytes, uint32_t maxReadBytes) : bytes_(bytes), maxReadBytes_(maxReadBytes) {}
    BlockFile *Open() override {
        vswpghost::MemoryFaults faults;
        faults.maxReadBytes = maxReadBytes_;
        return (new vswpghost::MemoryFile(bytes_, faults))->block();
    }
    void Release(BlockFile *file) override { delete vswpghost::MemoryFile::From(file); }
    std::optional<uint64_t> Size() override { return bytes_.size(); }

private:
    const std::vector<uint8_t> &bytes_;
    uint32_t maxReadBytes_;
};

// Tighter than the reader's own bounds, so that every input stays well under a second and 256 MiB
// with the sanitizers on; they are reached the same way, and the same code reports them.
vswpgconv::Level2Options FuzzOptions() {
    vswpgconv::Level2Options options;
    options.maxBitmapPixels = 1u << 20;
    options.maxSegments = 1u << 20;
    options.maxShapes = 1u << 16;
    options.maxTextBytes = 1u << 16;
    return options;
}

void CheckLine(const std::string &line, const char *what) {
    Check(line.find('\n') == std::string::npos, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    const vswpgconv::Level2Options options = FuzzOptions();

    Source whole(file, 0);
    CheckingSink first;
    const vswpgconv::Level2Result a = vswpgconv::ReadLevel2(whole, first, options);
    CheckLine(a.error, "an error of more than one line");
    CheckLine(a.warning, "a warning of more than one line");
    Check((a.end == vswpgconv::Level2End::Ended) == a.error.empty(), "an error without a failure, or the reverse");
    Check(!a.truncated || !a.warning.empty(), "a cut picture without its warning");

    // Reads of a few bytes each must make no difference.
    Source pieces(file, 7);
    CheckingSink second;
    const vswpgconv::Level2Result b = vswpgconv::ReadLevel2(pieces, second, options);
    Check(a.end == b.end && a.error == b.error && a.truncated == b.truncated && first.hash() == second.hash(),
          "short reads changed the picture");

    vswpgconv::Level2Facts facts;
    vswpgconv::GatherLevel2Facts(whole, facts, options);
    const std::string json = vswpgconv::Level2FactsJson("fuzz.wpg", facts);
    Check(!json.empty() && json.find('\n') == json.size() - 1, "facts JSON of more than one line");
    (void)vswpgconv::Level2FactsText("fuzz.wpg", facts);
    return 0;
}
