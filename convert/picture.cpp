// Building the picture model from the output routine calls, and the geometry the writers share.
#include "convert/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "host/data_end.h"
#include "host/stream.h"

namespace vswpghost {

namespace {

// Copies a payload into a record when it is at least as large; false otherwise (nothing copied).
template <typename T>
bool Take(T &out, int32_t size, const void *payload) {
    // Compares the size as a signed number, so a negative size is refused too. Bytes past the
    // record are ignored, and the copy works for any alignment of the payload.
    if (payload == nullptr || size < static_cast<int32_t>(sizeof out)) return false;
    std::memcpy(&out, payload, sizeof out);
    return true;
}

// Gathers one section from the output routines. The filter calls them between VwStreamSection
// and the end of the picture; the builder never calls back into the filter.
class Builder {
public:
    // Both references are kept, not copied, so the picture and the limits must outlive the
    // builder.
    Builder(Picture &picture, const PictureLimits &limits) : picture_(picture), limits_(limits) {}

    void Install(Stream &stream);

    // Why the host stopped early (TooLarge or Unsupported), Ok while it goes on.
    ReadStatus stop() const { return stop_; }
    // The words for running out of memory are put together here, on request, because Guard only
    // records the status at the moment the allocation fails.
    std::string stopReason() const {
        return stop_ == ReadStatus::OutOfMemory ? "out of memory while reading the picture" : stopReason_;
    }
    bool gaveUp() const { return gaveUp_; }
    // 0 means that no break has come since the last Mark, provided the filter does not send 0 as a
    // code itself.
    int32_t lastBreak() const { return lastBreak_; }
    // What the picture holds so far, and the way back to it: the pieces of a read call that came
    // from beyond the end of the file are taken out again.
    uint64_t pieces() const { return items_ + picture_.bitmap.linesReceived; }
    void Mark();
    void Rollback();

    // Closes the last page and hands the palette to the section.
    void Finish();

private:
    // The builder's address travels through the filter as two 32-bit halves, the ones Install
    // hands over with SetUserPointer. The builder therefore has to stay at one address while the
    // stream can call back.
    static Builder *From(uint32_t user1, uint32_t user2) { return JoinPointer<Builder>(user1, user2); }

    static int32_t OnBreak(int32_t code, int32_t, uint32_t user1, uint32_t user2);
    static int32_t OnSectionKind(int32_t kind, uint32_t user1, uint32_t user2);
    static int32_t OnGiveUp(int32_t, uint32_t user1, uint32_t user2);
    static int32_t OnVectorHeader(const void *data, uint32_t user1, uint32_t user2);
    static int32_t OnBitmapHeader(const void *data, uint32_t user1, uint32_t user2);
    static int32_t OnPaletteBegin(uint32_t user1, uint32_t user2);
    static int32_t OnPaletteEntry(int32_t red, int32_t green, int32_t blue, uint32_t user1, uint32_t user2);
    static int32_t OnScanLine(const void *data, uint32_t user1, uint32_t user2);
    static int32_t OnDrawObject(int32_t code, int32_t size, const void *payload, uint32_t user1, uint32_t user2);
    static int32_t OnDrawAttr(int32_t code, int32_t size, const void *payload, uint32_t user1, uint32_t user2);

    // Runs what a callback does; out of memory ends the read there, since no exception may
    // cross the filter on its way back.
    template <typename F>
    void Guard(F &&f) {
        try {
            f();
        } catch (const std::bad_alloc &) {
            // Nothing here may allocate: the words are given when the read has ended.
            if (stop_ == ReadStatus::Ok) stop_ = ReadStatus::OutOfMemory;
        }
    }
    void Stop(ReadStatus status, std::string reason) {
        // The first reason wins. Whatever fails later as a consequence does not replace it.
        if (stop_ != ReadStatus::Ok) return;
        stop_ = status;
        stopReason_ = std::move(reason);
    }
    void BitmapHeader(const WpgBitmapHeader &header);
    void ScanLine(const uint8_t *line);
    void Attribute(int32_t code, int32_t size, const void *payload);
    void Object(int32_t code, int32_t size, const void *payload);
    bool AddItem(Item item);
    void EndPoly();
    void ClosePage();

    Picture &picture_;
    const PictureLimits &limits_;
    // Once this is no longer Ok, ScanLine, Object and AddItem take nothing more, and ReadPicture
    // turns it into the result.
    ReadStatus stop_ = ReadStatus::Ok;
    std::string stopReason_;
    bool gaveUp_ = false;
    int32_t lastBreak_ = 0;
    bool firstCall_ = true;
    // Set by Mark for every read call but the first, and cleared by the first attribute or object
    // that arrives.
    bool openingMode_ = false;  // the next attribute may be the mode that opens a read call
    // Sizes at the start of the current read call. Rollback cuts the picture back to them.
    struct {
        size_t items = 0, points = 0, text = 0;
        uint64_t itemCount = 0;
        uint32_t lines = 0;
    } mark_;
    bool paletteSent_ = false;
    std::vector<Rgb> palette_;

    Attributes current_;
    // Starts true so that the first item stores a state even when no attribute came before it.
    bool stateChanged_ = true;  // current_ differs from the last state items point to
    // Counts over all pages, unlike page_.items, so the item limit holds for the whole picture.
    uint64_t items_ = 0;
    // The page being filled. It becomes part of the picture only when ClosePage moves it there.
    Page page_;
    bool inPoly_ = false;
    ItemKind polyKind_ = ItemKind::Polyline;
    // Index in the picture-wide point list where the open poly starts. It means something only
    // while inPoly_ is true.
    uint32_t polyFirst_ = 0;
};

void Builder::Install(Stream &stream) {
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
    stream.SetUserPointer(this);
}

// The code is stored for ReadPicture, which passes it to DataEnd after the call. Only the end
// break closes a page here, and only outside bitmaps, which have no pages.
int32_t Builder::OnBreak(int32_t code, int32_t, uint32_t user1, uint32_t user2) {
    Builder *b = From(user1, user2);
    b->lastBreak_ = code;
    if (code == SO_BREAK_END && b->picture_.kind != PictureKind::Bitmap) b->Guard([b] { b->ClosePage(); });
    // One object or line per read call (host/data_end.h).
    return 1;
}

int32_t Builder::OnSectionKind(int32_t kind, uint32_t user1, uint32_t user2) {
    Builder *b = From(user1, user2);
    // Any kind other than these two becomes None, which ReadPicture later reports as a picture
    // that was given up.
    b->picture_.kind = kind == SO_SECTION_BITMAP ? PictureKind::Bitmap
                       : kind == SO_SECTION_VECTOR ? PictureKind::Vector
                                                   : PictureKind::None;
    return 0;
}

int32_t Builder::OnGiveUp(int32_t, uint32_t user1, uint32_t user2) {
    From(user1, user2)->gaveUp_ = true;
    return 0;
}

int32_t Builder::OnVectorHeader(const void *data, uint32_t user1, uint32_t user2) {
    if (data != nullptr) std::memcpy(&From(user1, user2)->picture_.vector.header, data, sizeof(WpgVectorHeader));
    return 0;
}

int32_t Builder::OnBitmapHeader(const void *data, uint32_t user1, uint32_t user2) {
    WpgBitmapHeader header{};
    // With a null payload the header keeps its initial values and still goes through the checks in
    // BitmapHeader.
    if (data != nullptr) std::memcpy(&header, data, sizeof header);
    From(user1, user2)->BitmapHeader(header);
    return 0;
}

int32_t Builder::OnPaletteBegin(uint32_t user1, uint32_t user2) {
    Builder *b = From(user1, user2);
    // Stays true even if no entry follows. BitmapRow relies on it to tell an empty palette from
    // none at all when it colours 1-bit pixels.
    b->paletteSent_ = true;
    b->palette_.clear();
    return 0;
}

int32_t Builder::OnPaletteEntry(int32_t red, int32_t green, int32_t blue, uint32_t user1, uint32_t user2) {
    Builder *b = From(user1, user2);
    // Entries past 256 are dropped. Palette lookups use one byte at most, so they could not reach
    // them anyway.
    if (b->palette_.size() < 256)
        b->Guard([&] {
            b->palette_.push_back({static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)});
        });
    return 0;
}

int32_t Builder::OnScanLine(const void *data, uint32_t user1, uint32_t user2) {
    Builder *b = From(user1, user2);
    if (data != nullptr) b->Guard([&] { b->ScanLine(static_cast<const uint8_t *>(data)); });
    return 0;
}

int32_t Builder::OnDrawObject(int32_t code, int32_t size, const void *payload, uint32_t user1, uint32_t user2) {
    Builder *b = From(user1, user2);
    // After an object, a mode attribute can no longer be the opening one and has to be taken.
    b->openingMode_ = false;
    b->Guard([&] { b->Object(code, size, payload); });
    return 0;
}

int32_t Builder::OnDrawAttr(int32_t code, int32_t size, const void *payload, uint32_t user1, uint32_t user2) {
    Builder *b = From(user1, user2);
    // Every read call opens with mode 1. The picture is the one a single call would give, so the
    // opening of every call after the first is not taken: a mode 2 of the line or fill attributes
    // stays in force for the objects of later calls.
    const bool opening = b->openingMode_ && code == VATTR_MODE;
    b->openingMode_ = false;
    if (!opening) b->Attribute(code, size, payload);
    return 0;
}

void Builder::BitmapHeader(const WpgBitmapHeader &header) {
    BitmapPicture &bitmap = picture_.bitmap;
    bitmap.header = header;
    // Rounds the bits of a line up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes,
    // 5 pixels of 4 bits give (20 + 7) / 8 = 3. The product is formed in 64 bits so it cannot
    // wrap.
    bitmap.bytesPerLine = static_cast<uint32_t>((uint64_t{header.width} * header.bitsPerPixel + 7) / 8);
    const uint64_t pixels = uint64_t{header.width} * header.height;
    // Only one reason is given, in this order: depth, empty, too large. A bitmap of exactly
    // maxBitmapPixels passes. After a stop, ScanLine takes no lines, so its buffer is never sized
    // from a refused header.
    if (!BitmapDepthSupported(header.bitsPerPixel))
        Stop(ReadStatus::Unsupported, "bitmaps of " + std::to_string(header.bitsPerPixel) +
                                          " bits per pixel are not converted (1, 4, 8 and 24 are)");
    else if (pixels == 0)
        Stop(ReadStatus::Unsupported, "the bitmap is empty (" + std::to_string(header.width) + " x " +
                                          std::to_string(header.height) + " pixels)");
    else if (pixels > limits_.maxBitmapPixels)
        Stop(ReadStatus::TooLarge, "the bitmap is too large to convert (" + std::to_string(header.width) +
                                       " x " + std::to_string(header.height) + " pixels, more than " +
                                       std::to_string(limits_.maxBitmapPixels) + ")");
}

void Builder::ScanLine(const uint8_t *line) {
    BitmapPicture &bitmap = picture_.bitmap;
    // Lines past the header's height are dropped and do not raise linesReceived, so ReadPicture
    // counts the calls that bring them as idle.
    if (stop_ != ReadStatus::Ok || bitmap.linesReceived >= bitmap.header.height) return;
    // Every line up to the height arrives, decoded from the data or from the 255s past its end,
    // so the whole picture is reserved at once. The header checks bound it.
    if (bitmap.lines.empty()) bitmap.lines.reserve(size_t{bitmap.bytesPerLine} * bitmap.header.height);
    bitmap.lines.insert(bitmap.lines.end(), line, line + bitmap.bytesPerLine);
    ++bitmap.linesReceived;
}

// Changes the current state only; nothing is stored in the picture until an item needs it. A
// payload that is too short, or an unknown code, returns early and leaves stateChanged_ as it was.
void Builder::Attribute(int32_t code, int32_t size, const void *payload) {
    switch (code) {
    case VATTR_PEN: {
        VattrPen pen{};
        if (!Take(pen, size, payload)) return;
        current_.pen = {pen.style, pen.width, pen.color};
        break;
    }
    case VATTR_BRUSH: {
        VattrBrush brush{};
        if (!Take(brush, size, payload)) return;
        current_.brush = {brush.style, brush.color, brush.hatch};
        break;
    }
    case VATTR_FONT: {
        VattrFont font{};
        if (!Take(font, size, payload)) return;
        current_.font = {font.height, font.width, font.angle, font.weight, font.family};
        break;
    }
    case VATTR_TEXT_COLOR: {
        uint32_t color = 0;
        if (!Take(color, size, payload)) return;
        current_.textColor = color;
        break;
    }
    case VATTR_MODE: {
        uint16_t mode = 0;
        if (!Take(mode, size, payload)) return;
        current_.mode = mode;
        break;
    }
    case VATTR_TRANSFORM: {
        VattrTransform transform{};
        if (!Take(transform, size, payload)) return;
        // A rotation replaces the one before it and does not add to it. It holds for all later
        // items until a reset, and any other kind is ignored without marking the state as changed.
        if (transform.kind == VW_TRANSFORM_ROTATE)
            current_.rotation = {true, transform.centerX, transform.centerY, transform.angle};
        else if (transform.kind == VW_TRANSFORM_RESET)
            current_.rotation = {};
        else
            return;
        break;
    }
    default: return;
    }
    // Set without comparing values, so sending the same pen twice still leads to a new state if an
    // item follows.
    stateChanged_ = true;
}

// Stores the item on the open page together with the index of the state it is drawn with. Returns
// false when the item was not taken, and the caller then has to leave out or remove the points or
// text that belong to it.
bool Builder::AddItem(Item item) {
    if (stop_ != ReadStatus::Ok) return false;
    // Exactly maxItems items are accepted; the next one stops the read.
    if (items_ >= limits_.maxItems) {
        Stop(ReadStatus::TooLarge, "the picture is too large to convert (more than " +
                                       std::to_string(limits_.maxItems) + " drawing items)");
        return false;
    }
    VectorPicture &vector = picture_.vector;
    // Items share states. Pen, brush, line, line gives one state and both lines point to state 0;
    // a further pen and line add state 1. Several attributes in a row cost one state, since only
    // an item stores it.
    if (stateChanged_ || vector.states.empty()) {
        vector.states.push_back(current_);
        stateChanged_ = false;
    }
    item.state = static_cast<uint32_t>(vector.states.size() - 1);
    page_.items.push_back(item);
    ++items_;
    return true;
}

// Turns one drawing record into an item, or into part of a poly. Runs inside Guard, so the vectors
// may throw when memory runs out. Records that are too short, and unknown codes, are skipped
// without ending the read.
void Builder::Object(int32_t code, int32_t size, const void *payload) {
    if (stop_ != ReadStatus::Ok) return;
    VectorPicture &vector = picture_.vector;
    switch (code) {
    case VOBJ_LINE:
    case VOBJ_RECTANGLE:
    case VOBJ_ELLIPSE: {
        VobjBox box{};
        if (!Take(box, size, payload)) return;
        Item item;
        // The corners are kept as sent, without sorting them. For a line they are the two end
        // points, so swapping them would change its direction.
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
        // The three codes share one record and differ in how ItemOutline closes the curve: not at
        // all, straight from end to start, or through the centre.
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
        // A new poly ends one that is still open. This has to happen before polyKind_ and
        // polyFirst_ are overwritten, because EndPoly builds its item from them.
        if (inPoly_) EndPoly();
        inPoly_ = true;
        // Kinds other than 2, 3 and 4 are all drawn as an open polyline.
        polyKind_ = begin.kind == 2 ? ItemKind::Polygon
                    : begin.kind == 3 ? ItemKind::Curve
                    : begin.kind == 4 ? ItemKind::PointList
                                      : ItemKind::Polyline;
        polyFirst_ = static_cast<uint32_t>(vector.points.size());
        return;
    }
    case VOBJ_POINTS: {
        // Points outside a poly are ignored, since no item would refer to them.
        if (!inPoly_ || payload == nullptr || size < static_cast<int32_t>(sizeof(VobjPoint))) return;
        // Only whole points are taken; leftover bytes at the end of the payload are dropped.
        const size_t n = static_cast<size_t>(size) / sizeof(VobjPoint);
        // Tested before the list grows, so the limit also bounds the memory. Reaching exactly
        // maxPoints is allowed.
        if (vector.points.size() + n > limits_.maxPoints) {
            Stop(ReadStatus::TooLarge, "the picture is too large to convert (more than " +
                                           std::to_string(limits_.maxPoints) + " points)");
            return;
        }
        // Appends to what is there, so one poly can be sent in several point records.
        const size_t at = vector.points.size();
        vector.points.resize(at + n);
        std::memcpy(vector.points.data() + at, payload, n * sizeof(VobjPoint));
        return;
    }
    case VOBJ_POLY_END:
        if (inPoly_) EndPoly();
        return;
    case VOBJ_TEXT: {
        VobjTextHeader header{};
        if (!Take(header, size, payload)) return;
        // Cannot go below zero, because Take has just made sure that the payload holds the whole
        // header. With 0 bytes of text the item is still added.
        const size_t n = static_cast<size_t>(size) - sizeof header;
        if (vector.text.size() + n > limits_.maxTextBytes) {
            Stop(ReadStatus::TooLarge, "the picture is too large to convert (more than " +
                                           std::to_string(limits_.maxTextBytes) + " bytes of text)");
            return;
        }
        Item item;
        item.kind = ItemKind::Text;
        item.x1 = header.x;
        item.y1 = header.y;
        item.alignment = header.alignment;
        // The text goes into one string for the whole picture, and the item keeps its offset and
        // length. The offset is read before the append below, so it points at the first byte of
        // this text.
        item.first = static_cast<uint32_t>(vector.text.size());
        item.count = static_cast<uint32_t>(n);
        // The bytes are added only if the item was taken, so a refused item leaves no stray text
        // behind.
        if (AddItem(item)) vector.text.append(static_cast<const char *>(payload) + sizeof header, n);
        return;
    }
    default: return;
    }
}

// Turns the points gathered since polyFirst_ into one item. A poly without points still becomes an
// item, with count 0, for which ItemOutline returns no segments.
void Builder::EndPoly() {
    inPoly_ = false;
    VectorPicture &vector = picture_.vector;
    Item item;
    item.kind = polyKind_;
    item.first = polyFirst_;
    item.count = static_cast<uint32_t>(vector.points.size() - polyFirst_);
    // Without an item nothing would refer to these points, so they are taken out again.
    if (!AddItem(item)) vector.points.resize(polyFirst_);
}

void Builder::ClosePage() {
    // An open poly is ended first, so that it lands on the page it was drawn on.
    if (inPoly_) EndPoly();
    // Closing twice is harmless: the second call finds no items and adds no page. Finish depends
    // on this when the end break has already closed the last page.
    if (page_.items.empty()) return;
    picture_.vector.pages.push_back(std::move(page_));
    // A moved-from page has no guaranteed content, so a fresh one is set for the items that
    // follow.
    page_ = Page();
}

// Has to run right before each read call. It notes the sizes for Rollback, and clears the last
// break so that a code seen afterwards belongs to this call.
void Builder::Mark() {
    mark_.items = page_.items.size();
    mark_.points = picture_.vector.points.size();
    mark_.text = picture_.vector.text.size();
    mark_.itemCount = items_;
    mark_.lines = picture_.bitmap.linesReceived;
    lastBreak_ = 0;
    // False for the first call only, so the mode that opens the picture is taken like any other
    // attribute.
    openingMode_ = !firstCall_;
    firstCall_ = false;
}

void Builder::Rollback() {
    // A piece that stops a read call is a record of its own, which never closes a page.
    if (page_.items.size() >= mark_.items) page_.items.resize(mark_.items);
    // The smaller size is used because the list may have shrunk since Mark, when EndPoly removed
    // the points of a refused item. A plain resize could then add points that were never sent.
    picture_.vector.points.resize(std::min(picture_.vector.points.size(), mark_.points));
    picture_.vector.text.resize(std::min(picture_.vector.text.size(), mark_.text));
    items_ = mark_.itemCount;
    // Otherwise Finish would end the open poly and add an item made from a poly that the file does
    // not complete.
    inPoly_ = false;
    BitmapPicture &bitmap = picture_.bitmap;
    bitmap.linesReceived = std::min(bitmap.linesReceived, mark_.lines);
    // Keeps the bytes in step with the line count: back from 40 lines to 39 at 2 bytes each leaves
    // 78 bytes.
    bitmap.lines.resize(size_t{bitmap.linesReceived} * bitmap.bytesPerLine);
}

// Call once, after the last read: the palette is moved out of the builder. Until then the palette
// in the picture is empty, so colours given by index cannot be resolved.
void Builder::Finish() {
    if (picture_.kind == PictureKind::Bitmap) {
        picture_.bitmap.paletteSent = paletteSent_;
        picture_.bitmap.palette = std::move(palette_);
        return;
    }
    ClosePage();
    VectorPicture &vector = picture_.vector;
    // Gives a vector picture without items one empty page, so a picture that was read successfully
    // has at least one.
    if (vector.pages.empty()) vector.pages.emplace_back();
    vector.paletteSent = paletteSent_;
    vector.palette = std::move(palette_);
}

// Puts a failed open into words for the user. ReadPicture asks for it only when the open result is
// negative.
std::string OpenReason(int32_t result, int32_t fileType) {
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

}  // namespace

// Reads one picture in three stages: open the stream, find the section, then call Read until
// DataEnd says the picture is over. The picture is cleared first. On failure it may hold whatever
// arrived before that, without a palette, since Finish runs only on the way to success.
ReadResult ReadPicture(const VwRtns &rtns, FileSource &source, int32_t fileType, Picture &picture,
                       const PictureLimits &limits) {
    picture = Picture();
    ReadResult result;
    auto fail = [&](ReadStatus status, std::string error) {
        result.status = status;
        result.error = std::move(error);
        return result;
    };

    BlockFile *file = source.Open();
    if (file == nullptr) return fail(ReadStatus::HostError, "cannot open the file");
    Builder builder(picture, limits);
    Stream stream(rtns);
    // The stream ends before the file object goes back to its source, however reading ends.
    struct Release {
        Stream &stream;
        FileSource &source;
        BlockFile *file;
        ~Release() {
            BlockFile *held = stream.End();
            source.Release(held != nullptr ? held : file);
        }
    } release{stream, source, file};
    if (!stream.Begin(file)) return fail(ReadStatus::HostError, "out of memory: the filter could not start a stream");
    // Has to come before the section is looked for, since the kind and the gave-up flag tested
    // below are set by these callbacks.
    builder.Install(stream);

    const SourceFacts facts = Examine(source);
    // Empty unless the facts about the file speak against a picture. Where there are words, they
    // are preferred below to the filter's more general reason.
    const std::string notAPicture = NotAPicture(facts);
    result.openResult = stream.Open(fileType);
    // Tested before the general refusal, so that a file which is no picture at all is not reported
    // as an encrypted one.
    if (result.openResult == VW_ERR_PROTECTED && !notAPicture.empty()) return fail(ReadStatus::Refused, notAPicture);
    if (result.openResult < 0) return fail(ReadStatus::Refused, OpenReason(result.openResult, fileType));
    if (stream.Section() == -1)
        return fail(ReadStatus::NoPicture, !notAPicture.empty() ? notAPicture
                                                                : "no picture found: the data ends before any "
                                                                  "drawing or bitmap record");
    if (builder.gaveUp() || picture.kind == PictureKind::None)
        return fail(ReadStatus::GaveUp, !notAPicture.empty() ? notAPicture
                                                             : "the picture was given up: its frame is empty (no "
                                                               "start record before the first drawing record, or a "
                                                               "width or height of 0 or 32768 or more)");
    const bool bitmap = picture.kind == PictureKind::Bitmap;
    DataEnd end(facts.size, bitmap);
    // The count covers all calls that added no piece and is not reset when one does. With
    // maxReadCalls of 3, three such calls are allowed and the loop fails before the next read.
    // Calls that do add pieces are bounded by the item limit or the bitmap's height.
    for (uint64_t idle = 0;;) {
        // Catches a stop that came before the first read, such as a bitmap header that was
        // refused.
        if (builder.stop() != ReadStatus::Ok) return fail(builder.stop(), builder.stopReason());
        if (idle == limits.maxReadCalls)
            return fail(ReadStatus::ReadLimit, "the picture does not end within " +
                                                   std::to_string(limits.maxReadCalls) + " read calls");
        builder.Mark();
        const uint64_t before = builder.pieces();
        const int32_t read = stream.Read();
        if (builder.stop() != ReadStatus::Ok) return fail(builder.stop(), builder.stopReason());
        const Piece piece = end.After(stream, read, builder.lastBreak());
        // Rolled back before the message below is built, so the numbers of lines or objects in it
        // are those really kept. A piece that is merely cut stays in the picture.
        if (piece == Piece::Beyond) builder.Rollback();
        if (piece == Piece::Beyond || piece == Piece::Cut) {
            // A picture cut short is still a result: the loop ends, Finish runs, and the caller
            // gets what was kept along with this note.
            result.cutShort = true;
            result.cut = bitmap ? "the file ends before the picture does: " +
                                      std::to_string(picture.bitmap.linesReceived) + " of " +
                                      std::to_string(picture.bitmap.header.height) + " lines"
                                : "the file ends before the picture does: " + std::to_string(builder.pieces()) +
                                      (builder.pieces() == 1 ? " object" : " objects") + " kept";
            break;
        }
        if (piece == Piece::End) break;
        if (builder.pieces() == before) ++idle;
    }
    builder.Finish();
    return result;
}

// ---- colours ----

Rgb ResolveColor(uint32_t value, const std::vector<Rgb> &palette) {
    if (value & VW_COLOR_PALETTE_INDEX) {
        const size_t index = value & 0xFF;
        return index < palette.size() ? palette[index] : Rgb{};
    }
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)};
}

// Usable only after the palette has been handed over, because the background may be a palette
// index.
Rgb Background(const VectorPicture &picture) { return ResolveColor(picture.header.background, picture.palette); }

// ---- bitmaps ----

bool BitmapDepthSupported(uint16_t bitsPerPixel) {
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24;
}

// Writes one row, counted from the top, as 3 bytes per pixel, so rgb needs room for 3 * width
// bytes. On false nothing has been written, and the caller decides what a missing row looks like.
bool BitmapRow(const BitmapPicture &picture, uint32_t row, uint8_t *rgb) {
    const uint32_t height = picture.header.height;
    if (row >= height) return false;
    const uint32_t stored = kFirstLineIsTop ? row : height - 1 - row;
    if (stored >= picture.linesReceived) return false;
    const uint8_t *line = picture.lines.data() + size_t{stored} * picture.bytesPerLine;
    const uint32_t width = picture.header.width;
    auto put = [&](uint32_t x, Rgb c) {
        rgb[3 * x] = c.r;
        rgb[3 * x + 1] = c.g;
        rgb[3 * x + 2] = c.b;
    };
    // A pixel value without a palette entry gives the default colour, so short palettes cause no
    // read past their end.
    auto indexed = [&](uint32_t index) {
        if (index < picture.palette.size()) return picture.palette[index];
        return Rgb{};
    };
    switch (picture.header.bitsPerPixel) {
    case 1:
        for (uint32_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 =
            // 5.
            const uint32_t bit = (line[x / 8] >> (7 - x % 8)) & 1;
            if (picture.paletteSent)
                put(x, indexed(bit));
            else
                put(x, bit ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
        }
        return true;
    case 4:
        // Two pixels per byte, the left one in the high half: x = 4 is the high half of byte 2, x
        // = 5 the low half.
        for (uint32_t x = 0; x < width; ++x) put(x, indexed((line[x / 2] >> (x % 2 ? 0 : 4)) & 15));
        return true;
    case 8:
        for (uint32_t x = 0; x < width; ++x) put(x, indexed(line[x]));
        return true;
    case 24:
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t *p = line + 3 * size_t{x};
            put(x, {p[kBitmapByteOrder.red], p[kBitmapByteOrder.green], p[kBitmapByteOrder.blue]});
        }
        return true;
    default: return false;
    }
}

// ---- geometry ----

namespace {

constexpr double kPi = std::numbers::pi;

// Takes tenths of a degree: 900 is 90 degrees, or pi / 2.
double Radians(double tenths) { return tenths / 10.0 * kPi / 180.0; }

struct Ellipse {
    double cx, cy, rx, ry;
};

// Accepts corners in any order, since the radii are absolute values: x from 100 to 300 or from 300
// to 100 both give centre 200 and radius 100.
Ellipse FromBox(const Item &item) {
    return {(static_cast<double>(item.x1) + item.x2) / 2, (static_cast<double>(item.y1) + item.y2) / 2,
            std::fabs(static_cast<double>(item.x2) - item.x1) / 2, std::fabs(static_cast<double>(item.y2) - item.y1) / 2};
}

// The angle is the ellipse's parameter, not the direction seen from the centre. With radii 200 and
// 100, 45 degrees gives an offset of about (141, 71), which lies flatter than 45 degrees.
PathPoint On(const Ellipse &e, double a) { return {e.cx + e.rx * std::cos(a), e.cy + e.ry * std::sin(a)}; }

// Cubic segments along the ellipse from angle a over sweep radians (counter-clockwise), at most a
// quarter turn each.
void AppendArc(std::vector<Segment> &out, const Ellipse &e, double a, double sweep) {
    // The small amount taken off keeps rounding from turning an exact quarter into two pieces. 100
    // degrees gives 2 pieces of 50, a full turn gives 4.
    const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (kPi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // The usual length of the control arms for a circular arc, about 0.5523 for a quarter turn. It
    // depends on the step alone, so all pieces share it.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double a0 = a + step * i;
        const double a1 = a0 + step;
        Segment s;
        s.kind = SegmentKind::Cubic;
        // The first control point goes forward along the tangent at the start, the second backward
        // along the tangent at the end. The start itself is not stored: the caller must already
        // have moved or drawn to it.
        s.p[0] = {e.cx + e.rx * (std::cos(a0) - k * std::sin(a0)), e.cy + e.ry * (std::sin(a0) + k * std::cos(a0))};
        s.p[1] = {e.cx + e.rx * (std::cos(a1) + k * std::sin(a1)), e.cy + e.ry * (std::sin(a1) - k * std::cos(a1))};
        s.p[2] = On(e, a1);
        out.push_back(s);
    }
}

PathPoint Pt(int16_t x, int16_t y) { return {static_cast<double>(x), static_cast<double>(y)}; }

Segment Move(PathPoint p) { return {SegmentKind::Move, {p, {}, {}}}; }
Segment LineTo(PathPoint p) { return {SegmentKind::Line, {p, {}, {}}}; }
Segment Close() { return {SegmentKind::Close, {}}; }

// Does not check the index: i must be below item.count, and the item must come from this picture.
PathPoint PointAt(const VectorPicture &picture, const Item &item, uint32_t i) {
    const VobjPoint &p = picture.points[item.first + i];
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

}  // namespace

// Builds the path of one item in picture units. Text, and polys with fewer than two points, give
// no segments. Only closed shapes are marked fillable. The item's state index has to be valid, as
// AddItem makes it.
Outline ItemOutline(const VectorPicture &picture, const Item &item, bool rotate) {
    Outline out;
    std::vector<Segment> &s = out.segments;
    switch (item.kind) {
    case ItemKind::Line:
        s = {Move(Pt(item.x1, item.y1)), LineTo(Pt(item.x2, item.y2))};
        break;
    case ItemKind::Rectangle:
        s = {Move(Pt(item.x1, item.y1)), LineTo(Pt(item.x2, item.y1)),
             LineTo(Pt(item.x2, item.y2)), LineTo(Pt(item.x1, item.y2)), Close()};
        out.fillable = true;
        break;
    case ItemKind::Ellipse: {
        const Ellipse e = FromBox(item);
        s.push_back(Move(On(e, 0)));
        AppendArc(s, e, 0, 2 * kPi);
        s.push_back(Close());
        out.fillable = true;
        break;
    }
    case ItemKind::Arc:
    case ItemKind::Chord:
    case ItemKind::Pie: {
        const Ellipse e = FromBox(item);
        // Brings the sweep into 1 to 3600 tenths. From 3000 to 600 the difference is -2400, and
        // adding 3600 gives 1200, a sweep of 120 degrees across the zero angle.
        int sweep = (int{item.endAngle} - int{item.startAngle}) % 3600;
        if (sweep <= 0) sweep += 3600;  // equal angles: a whole turn
        const double a = Radians(item.startAngle);
        if (item.kind == ItemKind::Pie) {
            // A pie starts at the centre, so that the Close after the arc draws its second
            // straight side. A chord starts on the ellipse, and its Close joins the two ends of
            // the arc.
            s.push_back(Move({e.cx, e.cy}));
            s.push_back(LineTo(On(e, a)));
        } else {
            s.push_back(Move(On(e, a)));
        }
        AppendArc(s, e, a, Radians(sweep));
        if (item.kind != ItemKind::Arc) {
            s.push_back(Close());
            out.fillable = true;
        }
        break;
    }
    case ItemKind::Polyline:
    case ItemKind::PointList:
    case ItemKind::Polygon:
    case ItemKind::Curve: {
        if (item.count < 2) break;
        // Room for the move, count - 1 lines and a possible close.
        s.reserve(item.count + 1);
        s.push_back(Move(PointAt(picture, item, 0)));
        // Cubic segments need one start point and three more for each piece, so 4, 7 or 10 points
        // fit: 7 points give two curves. A curve with another count, such as 5, is drawn with
        // straight lines through all its points.
        if (item.kind == ItemKind::Curve && item.count >= 4 && (item.count - 1) % 3 == 0) {
            for (uint32_t i = 1; i + 2 < item.count; i += 3) {
                Segment c;
                c.kind = SegmentKind::Cubic;
                c.p[0] = PointAt(picture, item, i);
                c.p[1] = PointAt(picture, item, i + 1);
                c.p[2] = PointAt(picture, item, i + 2);
                s.push_back(c);
            }
        } else {
            for (uint32_t i = 1; i < item.count; ++i) s.push_back(LineTo(PointAt(picture, item, i)));
        }
        if (item.kind == ItemKind::Polygon) {
            s.push_back(Close());
            out.fillable = true;
        }
        break;
    }
    case ItemKind::Text: break;
    }

    const Rotation &r = picture.states[item.state].rotation;
    // Whole turns are skipped, which leaves the coordinates exact rather than rounded by sine and
    // cosine.
    if (rotate && r.active && r.angle % 3600 != 0) {
        const double a = Radians(r.angle);
        const double c = std::cos(a), sn = std::sin(a);
        for (Segment &seg : s)
            for (PathPoint &p : seg.p) {
                // Both offsets are taken before p is overwritten, as each new coordinate needs
                // both old ones. A positive angle turns the x axis towards the y axis: offset (10,
                // 0) at 900 tenths becomes (0, 10).
                const double dx = p.x - r.centerX, dy = p.y - r.centerY;
                p = {r.centerX + dx * c - dy * sn, r.centerY + dx * sn + dy * c};
            }
    }
    return out;
}

// Treats the bytes as Latin-1 and returns UTF-8. Control characters and the bytes 0x7F to 0x9F are
// left out, so the result can be shorter than the item, or empty.
std::string TextUtf8(const VectorPicture &picture, const Item &item) {
    std::string out;
    if (item.kind != ItemKind::Text) return out;
    // Added as size_t so the sum does not wrap at 32 bits, then held to the end of the text.
    const size_t end = std::min(picture.text.size(), size_t{item.first} + item.count);
    for (size_t i = item.first; i < end; ++i) {
        const auto c = static_cast<uint8_t>(picture.text[i]);
        if (c >= 0x20 && c <= 0x7E) {
            out.push_back(static_cast<char>(c));
        } else if (c >= 0xA0) {
            // Bytes from 0xA0 up need two bytes in UTF-8: 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

double TextHeight(const Font &font) {
    // The sign of the height is dropped. Widening to int first lets -32768 become 32768, which 16
    // bits cannot hold.
    const int h = std::abs(int{font.height});
    return h == 0 ? 200.0 : h;
}

const char *GenericFamily(uint8_t family) {
    // Only the high four bits name the family: 0x12 gives serif and 0x31 monospace, whatever the
    // low bits say.
    switch (family >> 4) {
    case 1: return "serif";
    case 3: return "monospace";
    default: return "sans-serif";
    }
}

HAlign HorizontalAlignment(uint16_t flags) {
    // Centre is both bits together and includes the bit for right, so the masked value is compared
    // as a whole. Bit 4 alone counts as left.
    switch (flags & 6) {
    case 6: return HAlign::Centre;
    case 2: return HAlign::Right;
    default: return HAlign::Left;
    }
}

VAlign VerticalAlignment(uint16_t flags) {
    // Both bits together mean the baseline. This has to be tested first, or the next line would
    // take the value for bottom.
    if ((flags & 24) == 24) return VAlign::Baseline;
    if (flags & 8) return VAlign::Bottom;
    if (flags & 16) return VAlign::Baseline;
    return VAlign::Top;
}

// Lengths alternate between drawn and blank, starting with drawn. Styles not listed give an empty
// pattern.
std::vector<double> DashPattern(uint16_t penStyle) {
    switch (penStyle) {
    case kPenDash: return {6, 3};
    case kPenDot: return {1, 2};
    case kPenDashDot: return {6, 2, 1, 2};
    case kPenDashDotDot: return {6, 2, 1, 2, 1, 2};
    default: return {};
    }
}

// A bitmap pixel counts as one output pixel before scaling. Vector sizes go through inches at 96
// pixels each: 2400 units at 1200 per inch are 2 inches, or 192 pixels. The result is not rounded.
OutputSize PixelSize(const Picture &picture, double scale) {
    if (picture.kind == PictureKind::Bitmap)
        return {picture.bitmap.header.width * scale, picture.bitmap.header.height * scale};
    const WpgVectorHeader &h = picture.vector.header;
    // A header with 0 units per inch would divide by zero, so 1200 is used for that axis.
    const double unitsX = h.unitsX != 0 ? h.unitsX : 1200.0;
    const double unitsY = h.unitsY != 0 ? h.unitsY : 1200.0;
    return {picture.vector.width() / unitsX * 96.0 * scale, picture.vector.height() / unitsY * 96.0 * scale};
}

// Anything that is not a vector picture counts as one page. For vector pictures Finish makes sure
// there is at least one.
size_t PageCount(const Picture &picture) {
    return picture.kind == PictureKind::Vector ? picture.vector.pages.size() : 1;
}

}  // namespace vswpghost
