#include "convert/model/interpreter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "convert/model/palette_follower.h"
#include "convert/model/record_scan.h"
#include "host/view_source.h"

namespace vswpgconv {

namespace {

// Copies a payload into a record when it is at least as large; false otherwise (nothing copied).
template <typename T>
bool Take(T &out, int32_t size, const void *payload) {
    if (payload == nullptr || size < static_cast<int32_t>(sizeof out)) return false;
    std::memcpy(&out, payload, sizeof out);
    return true;
}

// What one read call delivered, held until the call shows it came from the file.
struct Delivered {
    enum Kind : uint8_t { ItemKind_, PageEnd, ScanLine } kind = ItemKind_;
    Item item;
    Attributes attributes;
    std::vector<VobjPoint> points;
    std::string text;
    std::vector<uint8_t> line;
};

// The bitmap a bitmap record of a vector picture holds, decoded through a stream of its own: its
// header, palette and lines. A record the filter reads as anything else, or as a bitmap larger
// than the record's fields said, stops the reading.
class BitmapCollector : public PictureSink {
public:
    explicit BitmapCollector(uint64_t maxPixels) : maxPixels_(maxPixels) {}

    bool Begin(const Picture &picture) override {
        const WpgBitmapHeader &h = picture.bitmap.header;
        if (picture.kind != PictureKind::Bitmap || uint64_t{h.width} * h.height > maxPixels_) return false;
        bitmap = picture.bitmap;
        return true;
    }
    bool Line(uint32_t, const uint8_t *bytes) override {
        if (bitmap.lines.empty()) bitmap.lines.reserve(size_t{bitmap.bytesPerLine} * bitmap.header.height);
        bitmap.lines.insert(bitmap.lines.end(), bytes, bytes + bitmap.bytesPerLine);
        ++bitmap.linesReceived;
        return true;
    }
    bool End(size_t) override { return true; }

    BitmapPicture bitmap;

private:
    uint64_t maxPixels_;
};

class Interpreter : public vswpghost::ReadListener {
public:
    Interpreter(PictureSink &sink, const VwRtns &rtns, vswpghost::FileSource &source, int32_t fileType)
        : sink_(sink), rtns_(rtns), source_(source), fileType_(fileType) {}

    Status stop() const { return stop_; }
    const std::string &stopReason() const { return stopReason_; }
    bool begun() const { return begun_; }
    size_t pages() const { return pages_; }

    void OnSectionKind(int32_t kind) override {
        picture_.kind = kind == SO_SECTION_BITMAP ? PictureKind::Bitmap
                        : kind == SO_SECTION_VECTOR ? PictureKind::Vector
                                                    : PictureKind::None;
    }
    void OnVectorHeader(const void *data) override {
        std::memcpy(&picture_.vector.header, data, sizeof(WpgVectorHeader));
        window_.header = picture_.vector.header;
    }
    void OnBitmapHeader(const void *data) override;
    void OnPaletteBegin() override {
        paletteSent_ = true;
        palette_.clear();
    }
    void OnPaletteEntry(int32_t red, int32_t green, int32_t blue) override {
        if (palette_.size() < 256)
            palette_.push_back({static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)});
    }
    void OnSection(int32_t result) override;
    void OnScanLine(const void *data, size_t bytes) override;
    void OnDrawObject(int32_t code, int32_t size, const void *payload) override;
    void OnDrawAttr(int32_t code, int32_t size, const void *payload) override;
    void OnBreak(int32_t code, int32_t) override {
        if (code == SO_BREAK_END && picture_.kind == PictureKind::Vector) {
            EndPoly();
            Delivered d;
            d.kind = Delivered::PageEnd;
            pending_.push_back(std::move(d));
        }
    }
    void OnRead(int32_t, bool fromBeyondEnd) override;
    bool WantsStop() override { return stop_ != Status::Ok; }

    // After the read loop: the last page, then the sink's end.
    void Finish();

private:
    void Stop(Status status, std::string reason) {
        if (stop_ != Status::Ok) return;
        stop_ = status;
        stopReason_ = std::move(reason);
    }
    void SinkFailed() {
        std::string why = sink_.error();
        Stop(sink_.status(), why.empty() ? "the output could not be written" : why);
    }
    void AddItem(Item item, std::vector<VobjPoint> points = {}, std::string text = {});
    // A colour value as it arrives, after the colour maps the filter has read since the section.
    uint32_t Followed(uint32_t value);
    void EndPoly();
    // The bitmap records of a vector picture, passed on in their places: those before the next
    // object (all: the picture's end), and those left on the page an end record closes.
    bool PlaceBitmaps(bool all);
    bool PlaceBitmapsOfPage();
    bool PlaceBitmap(const BitmapRecordInfo &info);
    bool CountItem() {
        if (!pageHasItem_) {
            pageHasItem_ = true;
            ++pages_;
        }
        return true;
    }

    PictureSink &sink_;
    const VwRtns &rtns_;
    vswpghost::FileSource &source_;
    int32_t fileType_;
    Status stop_ = Status::Ok;
    std::string stopReason_;
    bool begun_ = false;
    bool paletteSent_ = false;
    std::vector<Rgb> palette_;
    Picture picture_;       // the section's frame, header and palette; never an item
    VectorPicture window_;  // what the sink sees of one item

    Attributes current_;
    bool inPoly_ = false;
    ItemKind polyKind_ = ItemKind::Polyline;
    std::vector<VobjPoint> polyPoints_;

    std::unique_ptr<PaletteFollower> follower_;  // a palette-index picture's working palette

    std::vector<Delivered> pending_;
    uint64_t pendingItems_ = 0;  // items among pending_
    size_t pages_ = 0;          // pages that hold an item
    bool pageHasItem_ = false;  // the page being read holds one already
    uint32_t nextRow_ = 0;

    std::vector<BitmapRecordInfo> bitmaps_;  // of a vector picture, in file order
    size_t nextBitmap_ = 0;
    uint64_t objects_ = 0;    // objects passed on
    uint32_t endRecords_ = 0;  // end records passed
    uint64_t bitmapPixels_ = 0;
};

bool Interpreter::PlaceBitmaps(bool all) {
    while (nextBitmap_ < bitmaps_.size() && stop_ == Status::Ok) {
        const BitmapRecordInfo &info = bitmaps_[nextBitmap_];
        if (!all && (info.page > endRecords_ || (info.page == endRecords_ && info.drawingBefore > objects_))) break;
        ++nextBitmap_;
        if (!PlaceBitmap(info)) return false;
    }
    return stop_ == Status::Ok;
}

bool Interpreter::PlaceBitmapsOfPage() {
    while (nextBitmap_ < bitmaps_.size() && stop_ == Status::Ok && bitmaps_[nextBitmap_].page <= endRecords_) {
        if (!PlaceBitmap(bitmaps_[nextBitmap_++])) return false;
    }
    return stop_ == Status::Ok;
}

bool Interpreter::PlaceBitmap(const BitmapRecordInfo &info) {
    // Counted against the bound before it is decoded, from the fields the scan read.
    const uint64_t pixels = uint64_t{info.width} * info.height;
    if (pixels == 0) return true;  // an empty bitmap draws nothing
    if (pixels > kMaxPlacedBitmapPixels - bitmapPixels_) {
        Stop(Status::Bound, "the bitmaps of the picture are too large to convert (more than " +
                                       std::to_string(kMaxPlacedBitmapPixels) + " pixels in all)");
        return false;
    }
    bitmapPixels_ += pixels;
    // The record alone, as the first record of a headerless picture: bytes past it read as 255.
    vswpghost::ViewSource view(source_, info.offset, uint32_t{info.headerBytes} + info.length);
    BitmapCollector decoded(pixels);
    const InterpretResult read = Interpret(rtns_, view, VW_TYPE_WPG_DATA, decoded, vswpghost::kMinReadCallBound);
    // A record the filter does not read as a bitmap, or of a depth not shown, draws nothing.
    if (read.status != Status::Ok || !BitmapDepthSupported(decoded.bitmap.header.bitsPerPixel)) return true;
    // Its own stream saw none of the picture's colour maps: the scan did.
    GiveOneBitColours(decoded.bitmap, info.oneBit);
    PlacedBitmap placed;
    placed.bitmap = std::make_shared<const BitmapPicture>(std::move(decoded.bitmap));
    const bool boxed = info.type == kPlacedBitmapRecordType;
    vswpgconv::PlaceBitmap(picture_.vector, boxed, info.angle, info.left, info.bottom, info.right, info.top,
                           info.xResolution, info.yResolution, placed);
    CountItem();
    if (!sink_.Bitmap(picture_.vector, placed, pages_)) {
        SinkFailed();
        return false;
    }
    return true;
}

void Interpreter::OnBitmapHeader(const void *data) {
    WpgBitmapHeader header{};
    std::memcpy(&header, data, sizeof header);
    BitmapPicture &bitmap = picture_.bitmap;
    bitmap.header = header;
    bitmap.bytesPerLine = static_cast<uint32_t>(vswpghost::BitmapLineBytes(header.width, header.bitsPerPixel));
    if (!BitmapDepthSupported(header.bitsPerPixel))
        Stop(Status::Unsupported, "bitmaps of " + std::to_string(header.bitsPerPixel) +
                                          " bits per pixel are not converted (1, 2, 4, 8 and 24 are)");
    else if (uint64_t{header.width} * header.height == 0)
        Stop(Status::Unsupported, "the bitmap is empty (" + std::to_string(header.width) + " x " +
                                          std::to_string(header.height) + " pixels)");
}

void Interpreter::OnSection(int32_t result) {
    if (result != 0 || stop_ != Status::Ok || picture_.kind == PictureKind::None) return;
    if (picture_.kind == PictureKind::Vector) {
        picture_.vector.paletteSent = paletteSent_;
        picture_.vector.palette = palette_;
        window_.paletteSent = paletteSent_;
        window_.palette = palette_;
    } else {
        picture_.bitmap.paletteSent = paletteSent_;
        picture_.bitmap.palette = palette_;
        // Two colours come without a palette: those the picture's colour maps gave entries 0 and 1.
        if (!paletteSent_ && picture_.bitmap.header.bitsPerPixel == 1) {
            RecordScanLimits first;
            first.firstBitmapOnly = true;
            const RecordScan scan = ScanBitmapRecords(source_, fileType_, first);
            if (!scan.bitmaps.empty()) GiveOneBitColours(picture_.bitmap, scan.bitmaps.front().oneBit);
        }
    }
    // A vector section that is given up announces its kind but no frame; the loop ends it.
    if (picture_.kind == PictureKind::Vector && (picture_.vector.width() <= 0 || picture_.vector.height() <= 0)) return;
    begun_ = true;
    if (!sink_.Begin(picture_)) return SinkFailed();
    // The filter passes over the bitmap records of a vector picture: the converter finds them.
    if (picture_.kind == PictureKind::Vector && sink_.TakesBitmaps()) bitmaps_ = ScanBitmapRecords(source_, fileType_).bitmaps;
    if (picture_.kind == PictureKind::Vector && paletteSent_)
        follower_ = std::make_unique<PaletteFollower>(source_, fileType_, palette_);
}

uint32_t Interpreter::Followed(uint32_t value) {
    if (!follower_ || (value & VW_COLOR_PALETTE_INDEX) == 0) return value;
    // A read call delivers one object: its attributes come from the records before it, those
    // after the objects passed on and held.
    follower_->Before(objects_ + pendingItems_);
    return follower_->Resolve(value);
}

void Interpreter::OnScanLine(const void *data, size_t bytes) {
    if (stop_ != Status::Ok || !begun_ || data == nullptr) return;
    const size_t n = picture_.bitmap.bytesPerLine;
    if (bytes < n) return;
    Delivered d;
    d.kind = Delivered::ScanLine;
    d.line.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + n);
    pending_.push_back(std::move(d));
}

void Interpreter::OnDrawAttr(int32_t code, int32_t size, const void *payload) {
    switch (code) {
    case VATTR_PEN: {
        VattrPen pen{};
        if (Take(pen, size, payload)) current_.pen = {pen.style, pen.width, Followed(pen.color)};
        return;
    }
    case VATTR_BRUSH: {
        VattrBrush brush{};
        if (Take(brush, size, payload)) current_.brush = {brush.style, Followed(brush.color), brush.hatch};
        return;
    }
    case VATTR_FONT: {
        VattrFont font{};
        if (Take(font, size, payload)) current_.font = {font.height, font.width, font.angle, font.weight, font.family};
        return;
    }
    case VATTR_TEXT_COLOR: {
        uint32_t color = 0;
        if (Take(color, size, payload)) current_.textColor = Followed(color);
        return;
    }
    case VATTR_MODE: {
        uint16_t mode = 0;
        if (Take(mode, size, payload)) current_.mode = mode;
        return;
    }
    case VATTR_TRANSFORM: {
        VattrTransform transform{};
        if (!Take(transform, size, payload)) return;
        if (transform.kind == VW_TRANSFORM_ROTATE)
            current_.rotation = {true, transform.centerX, transform.centerY, transform.angle};
        else if (transform.kind == VW_TRANSFORM_RESET)
            current_.rotation = {};
        return;
    }
    default: return;
    }
}

void Interpreter::AddItem(Item item, std::vector<VobjPoint> points, std::string text) {
    if (stop_ != Status::Ok || !begun_) return;
    Delivered d;
    d.kind = Delivered::ItemKind_;
    item.state = 0;
    item.first = 0;
    item.count = static_cast<uint32_t>(item.kind == ItemKind::Text ? text.size() : points.size());
    d.item = item;
    d.attributes = current_;
    d.points = std::move(points);
    d.text = std::move(text);
    pending_.push_back(std::move(d));
    ++pendingItems_;
}

void Interpreter::OnDrawObject(int32_t code, int32_t size, const void *payload) {
    if (stop_ != Status::Ok) return;
    switch (code) {
    case VOBJ_LINE:
    case VOBJ_RECTANGLE:
    case VOBJ_ELLIPSE: {
        VobjBox box{};
        if (!Take(box, size, payload)) return;
        Item item;
        item.kind = code == VOBJ_LINE ? ItemKind::Line : code == VOBJ_RECTANGLE ? ItemKind::Rectangle : ItemKind::Ellipse;
        item.x1 = box.x1;
        item.y1 = box.y1;
        item.x2 = box.x2;
        item.y2 = box.y2;
        AddItem(item);
        return;
    }
    case VOBJ_ARC:
    case VOBJ_ARC_BIT1:
    case VOBJ_ARC_BIT0: {
        VobjArc arc{};
        if (!Take(arc, size, payload)) return;
        Item item;
        item.kind = code == VOBJ_ARC ? ItemKind::Arc : code == VOBJ_ARC_BIT1 ? ItemKind::Chord : ItemKind::Pie;
        item.x1 = arc.left;
        item.y1 = arc.top;
        item.x2 = arc.right;
        item.y2 = arc.bottom;
        item.startAngle = arc.startAngle;
        item.endAngle = arc.endAngle;
        AddItem(item);
        return;
    }
    case VOBJ_POLY_BEGIN: {
        VobjPolyBegin begin{};
        if (!Take(begin, size, payload)) return;
        EndPoly();
        inPoly_ = true;
        polyKind_ = begin.kind == 2 ? ItemKind::Polygon
                    : begin.kind == 3 ? ItemKind::Curve
                    : begin.kind == 4 ? ItemKind::PointList
                                      : ItemKind::Polyline;
        polyPoints_.clear();
        return;
    }
    case VOBJ_POINTS: {
        if (!inPoly_ || payload == nullptr || size < static_cast<int32_t>(sizeof(VobjPoint))) return;
        // One record's points: the count of a poly record is 16 bits.
        const size_t n = static_cast<size_t>(size) / sizeof(VobjPoint);
        const size_t at = polyPoints_.size();
        polyPoints_.resize(at + n);
        std::memcpy(polyPoints_.data() + at, payload, n * sizeof(VobjPoint));
        return;
    }
    case VOBJ_POLY_END: EndPoly(); return;
    case VOBJ_TEXT: {
        VobjTextHeader header{};
        if (!Take(header, size, payload)) return;
        const size_t n = static_cast<size_t>(size) - sizeof header;
        Item item;
        item.kind = ItemKind::Text;
        item.x1 = header.x;
        item.y1 = header.y;
        item.alignment = header.alignment;
        AddItem(item, {}, std::string(static_cast<const char *>(payload) + sizeof header, n));
        return;
    }
    default: return;
    }
}

void Interpreter::EndPoly() {
    if (!inPoly_) return;
    inPoly_ = false;
    Item item;
    item.kind = polyKind_;
    AddItem(item, std::exchange(polyPoints_, {}));
}

void Interpreter::OnRead(int32_t, bool fromBeyondEnd) {
    EndPoly();
    std::vector<Delivered> delivered = std::exchange(pending_, {});
    pendingItems_ = 0;
    // What came from past the end of the data is not the file's: it is not drawn.
    if (fromBeyondEnd || stop_ != Status::Ok) return;
    for (Delivered &d : delivered) {
        bool ok = true;
        switch (d.kind) {
        case Delivered::ItemKind_:
            if (!PlaceBitmaps(false)) return;
            CountItem();
            ++objects_;
            window_.states.assign(1, d.attributes);
            window_.points = std::move(d.points);
            window_.text = std::move(d.text);
            ok = sink_.Item(window_, d.item, pages_);
            break;
        case Delivered::PageEnd:
            if (!PlaceBitmapsOfPage()) return;
            pageHasItem_ = false;
            ++endRecords_;
            break;
        case Delivered::ScanLine:
            if (nextRow_ >= picture_.bitmap.header.height) break;
            ok = sink_.Line(nextRow_++, d.line.data());
            break;
        }
        if (!ok) {
            SinkFailed();
            return;
        }
    }
}

void Interpreter::Finish() {
    if (!begun_ || stop_ != Status::Ok) return;
    if (!PlaceBitmaps(true)) return;
    if (!sink_.End(pages_)) SinkFailed();
}

// How the read loop's end reads as a status: its words (ReadFailure) are the message.
Status StatusOf(vswpghost::ReadEnd end) {
    switch (end) {
    case vswpghost::ReadEnd::Ended: return Status::Ok;
    case vswpghost::ReadEnd::Refused: return Status::Refused;
    case vswpghost::ReadEnd::NoPicture:
    case vswpghost::ReadEnd::GaveUp: return Status::NoPicture;
    case vswpghost::ReadEnd::ReadLimit:
    case vswpghost::ReadEnd::Stopped: return Status::Bound;
    case vswpghost::ReadEnd::HostError: return Status::Unreadable;
    }
    return Status::Unreadable;
}

}  // namespace

InterpretResult Interpret(const VwRtns &rtns, vswpghost::FileSource &source, int32_t fileType, PictureSink &sink,
                          uint64_t maxReadCalls, std::function<void(double)> progress) {
    Interpreter interpreter(sink, rtns, source, fileType);
    vswpghost::ReadOptions options = vswpghost::ShowingOptions(fileType, source);
    options.progress = std::move(progress);
    if (maxReadCalls != 0) options.maxReadCalls = maxReadCalls;
    InterpretResult result;
    result.read = vswpghost::ReadPicture(rtns, source, options, interpreter);
    if (result.read.end == vswpghost::ReadEnd::Ended) interpreter.Finish();
    result.pages = std::max<size_t>(interpreter.pages(), 1);
    if (interpreter.stop() != Status::Ok) {
        result.status = interpreter.stop();
        result.error = interpreter.stopReason();
    } else if (result.read.end != vswpghost::ReadEnd::Ended) {
        result.status = StatusOf(result.read.end);
        result.error = vswpghost::ReadFailure(result.read);
    }
    return result;
}

}  // namespace vswpgconv
