/*
 * Gathers everything the interpreter delivers into one Picture owned by the caller.
 * ReadPictureModel empties that picture, runs Interpret with a Collector as the sink and turns the
 * outcome into a ReadResult. Begin must come first, because Line takes its sizes from the header
 * stored there. When a limit is passed, the sink keeps a message and returns false, and whatever
 * was collected so far stays in the picture.
 */
#include "convert/model/picture_model.h"

#include <string>

#include "convert/model/interpreter.h"

namespace vswpgconv {

namespace {

// Keeps the whole picture the interpreter passes on, within limits: the model tests and the
// fuzz target look at.
class Collector : public PictureSink {
public:
    Collector(Picture &picture, const PictureLimits &limits) : picture_(picture), limits_(limits) {}

    bool Begin(const Picture &picture) override {
        picture_ = picture;
        if (picture.kind == PictureKind::Bitmap) {
            const WpgBitmapHeader &h = picture.bitmap.header;
            // One factor is widened first so that the product is formed in 64 bits; in 32 bits,
            // 65536 x 65536 would wrap to 0 and pass the check.
            const uint64_t pixels = uint64_t{h.width} * h.height;
            if (pixels > limits_.maxBitmapPixels)
                return Fail("the bitmap is too large to convert (" + std::to_string(h.width) + " x " +
                            std::to_string(h.height) + " pixels, more than " + std::to_string(limits_.maxBitmapPixels) +
                            ")");
        }
        return true;
    }
    bool Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) override {
        VectorPicture &v = picture_.vector;
        // Counting before comparing lets exactly maxItems items through. All three limits are
        // tested before anything is appended, so a refused item leaves the arrays as they were.
        if (++items_ > limits_.maxItems)
            return Fail("the picture is too large to convert (more than " + std::to_string(limits_.maxItems) +
                        " drawing items)");
        if (v.points.size() + window.points.size() > limits_.maxPoints)
            return Fail("the picture is too large to convert (more than " + std::to_string(limits_.maxPoints) +
                        " points)");
        if (v.text.size() + window.text.size() > limits_.maxTextBytes)
            return Fail("the picture is too large to convert (more than " + std::to_string(limits_.maxTextBytes) +
                        " bytes of text)");
        vswpgconv::Item kept = item;
        // A state is compared with the last one kept only, so items with states A, A, B, A store
        // A, B, A and get the indices 0, 0, 1, 2.
        if (v.states.empty() || !(v.states.back() == window.states[0])) v.states.push_back(window.states[0]);
        kept.state = static_cast<uint32_t>(v.states.size() - 1);
        if (item.kind == ItemKind::Text) {
            kept.first = static_cast<uint32_t>(v.text.size());
            v.text += window.text;
        } else {
            // The offset is taken before the append: with 10 points held, an item of 4 points
            // starts at 10 and the next one at 14.
            kept.first = static_cast<uint32_t>(v.points.size());
            v.points.insert(v.points.end(), window.points.begin(), window.points.end());
        }
        while (v.pages.size() < page) v.pages.emplace_back();
        // Missing pages were added just above, so the index exists as long as page is at least 1.
        v.pages[page - 1].items.push_back(kept);
        return true;
    }
    bool Line(uint32_t, const uint8_t *bytes) override {
        BitmapPicture &b = picture_.bitmap;
        if (b.lines.empty()) b.lines.reserve(size_t{b.bytesPerLine} * b.header.height);
        // The row number is ignored: lines are stored in the order they arrive, and bytes must
        // hold bytesPerLine bytes.
        b.lines.insert(b.lines.end(), bytes, bytes + b.bytesPerLine);
        ++b.linesReceived;
        return true;
    }
    bool End(size_t) override {
        // A vector picture without items still ends up with one empty page.
        if (picture_.kind == PictureKind::Vector && picture_.vector.pages.empty()) picture_.vector.pages.emplace_back();
        return true;
    }
    // Every failure here is one of the limits.
    Status status() const override { return Status::Bound; }
    std::string error() const override { return error_; }

private:
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    Picture &picture_;
    const PictureLimits &limits_;
    uint64_t items_ = 0;
    std::string error_;
};

}  // namespace

ReadResult ReadPictureModel(const VwRtns &rtns, vswpghost::FileSource &source, int32_t fileType, Picture &picture,
                            const PictureLimits &limits) {
    picture = Picture();
    Collector collector(picture, limits);
    const InterpretResult read = Interpret(rtns, source, fileType, collector, limits.maxReadCalls);
    ReadResult result;
    result.status = read.status;
    result.openResult = read.read.openResult;
    result.error = read.error;
    result.truncated = read.read.truncated;
    return result;
}

}  // namespace vswpgconv
