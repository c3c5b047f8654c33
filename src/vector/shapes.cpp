// Shape records: line (5), polyline (6), rectangle (7), polygon (8), ellipse and elliptic arc (9),
// curved polyline (19) and the point list in a sub-record (47). Coordinates are signed 16-bit WPG
// units and all arithmetic on them wraps in 16 bits; angles are whole degrees in the file and
// tenths of a degree for the host, also kept in 16 bits. Every payload is built in the point
// buffer of the graphics state (or, for the rotation, in the loop's transform record).
#include <cstdint>
#include <cstring>

#include "frame/so_rtns.h"
#include "reader/record_reader.h"
#include "vector/vector_loop.h"

namespace vswpg {

namespace {

// Poly kinds of VOBJ_POLY_BEGIN.
constexpr uint16_t kPolyline = 1;
constexpr uint16_t kPolygon = 2;
constexpr uint16_t kCurvedPolyline = 3;
constexpr uint16_t kPointList = 4;

constexpr uint32_t kPointListSubRecord = 31;
constexpr uint32_t kPointListEnd = 49;  // '1': the record that ends what follows record 47
constexpr uint32_t kEndOfData = 255;

constexpr int16_t kFullTurn = 3600;
constexpr uint32_t kArcFlagBit0 = 1;
constexpr uint32_t kArcFlagBit1 = 2;

int16_t Add16(int16_t a, int16_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}

int16_t Sub16(int16_t a, int16_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b)));
}

void SeekForward(VectorCall &call, uint32_t bytes) {
    WpgSeek(call.file, bytes, kSeekRelative, call.proc);
}

// The poly sequence: VOBJ_POLY_BEGIN with the count as read, the points in batches of at most 128
// (never an empty one), VOBJ_POLY_END. A count with bit 15 set has no points. Returns the bytes the
// count and the points took: 4 x count + 2, or 2 for such a count.
uint32_t SendPoly(VectorCall &call, uint16_t kind) {
    Proc *proc = call.proc;
    GraphicsState &gfx = proc->gfx;
    gfx.poly.kind = kind;
    gfx.poly.count = ReadI16(call.file, proc);
    const int32_t count = gfx.poly.count;
    SoDrawObject(proc, VOBJ_POLY_BEGIN, sizeof gfx.poly, &gfx.poly);
    uint32_t batch = 0;
    for (int32_t n = 0; n < count; ++n) {
        gfx.points[batch].x = ReadI16(call.file, proc);
        gfx.points[batch].y = ReadI16(call.file, proc);
        if (++batch == kPointBatch) {
            SoDrawObject(proc, VOBJ_POINTS, static_cast<int32_t>(batch * sizeof(VobjPoint)), gfx.points);
            batch = 0;
        }
    }
    if (batch > 0)
        SoDrawObject(proc, VOBJ_POINTS, static_cast<int32_t>(batch * sizeof(VobjPoint)), gfx.points);
    SoDrawObject(proc, VOBJ_POLY_END, 0, nullptr);
    call.drawn = true;
    return count < 0 ? 2 : 4 * static_cast<uint32_t>(count) + 2;
}

void SendBox(VectorCall &call, int32_t code) {
    GraphicsState &gfx = call.proc->gfx;
    SoDrawObject(call.proc, code, 2 * sizeof(VobjPoint), gfx.points);
    call.drawn = true;
}

}  // namespace

// Record 5: the two end points, as read.
void HandleLine(VectorCall &call) {
    VobjPoint *p = call.proc->gfx.points;
    p[0].x = ReadI16(call.file, call.proc);
    p[0].y = ReadI16(call.file, call.proc);
    p[1].x = ReadI16(call.file, call.proc);
    p[1].y = ReadI16(call.file, call.proc);
    SendBox(call, VOBJ_LINE);
    call.consumed = 8;
}

// Record 7: the first corner and the first corner plus the signed size, so a negative size gives a
// second corner left of or above the first.
void HandleRectangle(VectorCall &call) {
    VobjPoint *p = call.proc->gfx.points;
    p[0].x = ReadI16(call.file, call.proc);
    p[0].y = ReadI16(call.file, call.proc);
    p[1].x = Add16(p[0].x, ReadI16(call.file, call.proc));
    p[1].y = Add16(p[0].y, ReadI16(call.file, call.proc));
    SendBox(call, VOBJ_RECTANGLE);
    call.consumed = 8;
}

void HandlePolyline(VectorCall &call) { call.consumed = SendPoly(call, kPolyline); }

void HandlePolygon(VectorCall &call) { call.consumed = SendPoly(call, kPolygon); }

// Record 19: four bytes not used, then a polyline whose points are passed on as they stand.
void HandleCurvedPolyline(VectorCall &call) {
    for (int i = 0; i < 4; ++i) ReadByte(call.file, call.proc);
    call.consumed = SendPoly(call, kCurvedPolyline) + 4;
}

// Record 9: centre, radii, rotation, start and end angle, flags. Exactly 0 to 3600 tenths is the
// full ellipse, whatever the flags; anything else is an arc whose code flags bits 0 and 1 choose.
// A rotation is sent before the shape; the loop sends the reset after the record.
void HandleEllipse(VectorCall &call) {
    Proc *proc = call.proc;
    CharFile *file = call.file;
    const int16_t cx = ReadI16(file, proc);
    const int16_t cy = ReadI16(file, proc);
    const int16_t rx = ReadI16(file, proc);
    const int16_t ry = ReadI16(file, proc);
    VobjArc arc{};
    arc.left = Sub16(cx, rx);
    arc.top = Sub16(cy, ry);
    arc.right = Add16(cx, rx);
    arc.bottom = Add16(cy, ry);

    const int16_t rotation = DegreesToTenths(ReadI16(file, proc));
    if (rotation != 0) {
        call.transform.kind = VW_TRANSFORM_ROTATE;
        call.transform.centerX = cx;
        call.transform.centerY = cy;
        call.transform.angle = rotation;
        SoDrawAttr(proc, VATTR_TRANSFORM, sizeof call.transform, &call.transform);
        call.resetTransform = true;
    }
    arc.startAngle = DegreesToTenths(ReadI16(file, proc));
    arc.endAngle = DegreesToTenths(ReadI16(file, proc));
    const uint32_t flags = GetInt(file, proc);
    call.consumed = 16;

    VobjPoint *points = proc->gfx.points;
    static_assert(sizeof(VobjArc) <= sizeof proc->gfx.points, "the arc is built in the point buffer");
    if (arc.startAngle == 0 && arc.endAngle == kFullTurn) {
        std::memcpy(points, &arc, sizeof(VobjBox));
        SendBox(call, VOBJ_ELLIPSE);
        return;
    }
    const int32_t code = (flags & kArcFlagBit0)   ? VOBJ_ARC_BIT0
                         : (flags & kArcFlagBit1) ? VOBJ_ARC_BIT1
                                                  : VOBJ_ARC;
    std::memcpy(points, &arc, sizeof arc);
    SoDrawObject(proc, code, sizeof arc, points);
    call.drawn = true;
}

// Record 47: a sub-record type; type 31 carries a point list (a sub-record length in the three
// record length forms, then a count and the points). After the point list, every record up to and
// including the next one of type 49 is passed over without being looked at. The handler leaves the
// type-49 record's header read and reports nothing consumed, so that the loop skips its body. A type
// byte 255 ends the search as well: the reader is put back on it, so that the loop reads it next and
// ends the picture.
void HandlePointList(VectorCall &call) {
    Proc *proc = call.proc;
    CharFile *file = call.file;
    call.consumed = 1;
    if (ReadByte(file, proc) != kPointListSubRecord) return;

    uint32_t lengthBytes = 0;
    const uint32_t subLength = ReadRecordLength(file, proc, &lengthBytes);
    call.consumed += lengthBytes;
    const uint32_t subConsumed = SendPoly(call, kPointList);
    if (subConsumed < subLength) SeekForward(call, subLength - subConsumed);
    call.consumed += subLength;
    if (call.consumed < proc->save.remainingLength)
        SeekForward(call, proc->save.remainingLength - call.consumed);

    for (;;) {
        const uint32_t type = ReadByte(file, proc);
        if (type == kEndOfData) {
            WpgSeek(file, static_cast<uint32_t>(-1), kSeekRelative, proc);
            proc->save.remainingLength = 0;
            break;
        }
        proc->save.remainingLength = ReadRecordLength(file, proc);
        if (type == kPointListEnd) break;
        if (proc->save.remainingLength != 0) SeekForward(call, proc->save.remainingLength);
    }
    call.consumed = 0;
}

}  // namespace vswpg
