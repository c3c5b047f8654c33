// The level-2 read loop and its state: the file header and start record, the records in file
// order with the logical records open around them, and what each record does. reader.cpp holds the
// loop and the records that change state; objects.cpp the records that draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/level2/byte_reader.h"
#include "convert/level2/characterization.h"
#include "convert/level2/drawing_state.h"
#include "convert/level2/level2.h"
#include "convert/level2/outlines.h"
#include "convert/level2/record_framing.h"

namespace vswpgconv::level2 {

// What an open logical record is to the records inside it.
enum class Holder : uint8_t {
    Plain,         // nothing: its records act as if they stood beside it
    PageSettings,  // the start record: its records set up the page
    Group,         // members drawn through its matrix
    Compound,      // sub-paths of one outline
    Bitmap,        // its palette and pixels
    TextLine,      // its text
    PassedOver,    // a record passed over: so is everything in it
};

struct Context {
    Holder holder = Holder::Plain;
    uint8_t type = 0;
    // Maps the coordinates of the records inside into the frame: a group's matrix applies to its
    // members; the other holders pass their parent's map on to records that are not their parts.
    Affine toFrame;
    // Maps the holder's own coordinates into the frame: the sub-paths of a compound path, the
    // rectangle of a bitmap, the point of a text line.
    Affine objectToFrame;
    // Compound: the outline gathered so far, with the container's flags and the state at its record.
    ObjectHead head;
    Shape shape;
    Box box;
    PenState pen;
    BrushState brush;
    // Bitmap: the rectangle in its own coordinates, and the colour table it decodes with.
    double rect[4] = {};
    Palette palette;
    // Bitmap and text line: drawn already (later parts are strays).
    bool done = false;
    // Text line: the left end of the baseline in its own coordinates.
    PathPoint point;
};

class Reader {
public:
    Reader(FileSource &source, PictureSink &sink, const Level2Options &options);
    Level2Result Run();

private:
    // reader.cpp
    bool ReadFileHeader();
    bool ReadStart();
    bool SetFrame(const Level2Start &start);
    void ReadRecords();
    void Handle(const RecordHeader &header, RecordBody &body, Context &opened);
    void HandleAttribute(const RecordHeader &header, RecordBody &body);
    void Close(Context &context);
    void CloseAll();
    void PassOver(PassReason why, const std::string &name = {});
    void Truncated(const std::string &where);
    void PassOverUnknown(const RecordHeader &header, RecordBody &body, Context &opened);
    Context *Top() { return contexts_.empty() ? nullptr : &contexts_.back(); }
    const Affine &ParentToFrame() const { return contexts_.empty() ? page_ : contexts_.back().toFrame; }

    // objects.cpp
    void Path(const RecordHeader &header, RecordBody &body);
    void OpenCompound(RecordBody &body, Context &opened);
    void CloseCompound(Context &context);
    void OpenBitmap(RecordBody &body, Context &opened);
    void BitmapData(RecordBody &body);
    void OpenTextLine(RecordBody &body, Context &opened);
    void TextData(const RecordHeader &header, RecordBody &body);
    void OpenGroup(RecordBody &body, Context &opened);
    bool EmitShape(const Shape &shape);

    // Ending the read: a refusal, a bound, a failing sink.
    void Refuse(std::string why);
    void Bound(const char *option, std::string words);
    void SinkFailed();
    bool stopped() const { return result_.end != Level2End::Ended; }

    ByteReader bytes_;
    PictureSink &sink_;
    const Level2Options &options_;
    Level2Listener none_;
    Level2Listener &listener_;
    Level2Result result_;

    Level2Start start_;
    Picture picture_;       // the frame the sink begins with
    VectorPicture window_;  // what the sink sees of a text item
    bool begun_ = false;
    bool ended_ = false;    // the end record was read
    Affine page_;           // picture units into the frame
    double unitScale_ = 1;  // frame units per picture unit
    double dashScale_ = 1;  // frame units per 1200th of an inch

    DrawingState state_;
    LogicalRecords framing_;
    std::vector<Context> contexts_;
    Level2Record record_;  // the record being handled, for the listener

    uint64_t records_ = 0;
    uint64_t shapes_ = 0;
    uint64_t segments_ = 0;
    uint64_t bitmapPixels_ = 0;
    uint64_t nextProgress_ = 0;
};

}  // namespace vswpgconv::level2
