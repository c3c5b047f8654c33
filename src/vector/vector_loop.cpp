// StreamReadVector: reads the records of a vector picture from the current position and turns
// each into attribute and object calls, until the host asks to stop or the data ends.
#include "vector/vector_loop.h"

#include <array>

#include "frame/so_rtns.h"
#include "reader/palette.h"
#include "reader/record_reader.h"

namespace vswpg {

void SendMode(VectorCall &call, uint16_t mode) {
    call.mode = mode;
    SoDrawAttr(call.proc, VATTR_MODE, sizeof call.mode, &call.mode);
}

namespace {

constexpr uint32_t kEndOfData = 255;

// Colour map (14): into the working palette; the host sees the change only in later lookups.
void HandleColorMap(VectorCall &call) {
    call.consumed = 4 + 3 * ApplyColorMap(call.file, call.proc);
}

// Start record (15): the frame was announced by the section scan and is not sent again.
void HandleStart(VectorCall &call) {
    for (int i = 0; i < 6; ++i) ReadByte(call.file, call.proc);
    call.consumed = 6;
}

// End record (16): a break with code 2; a host that answers 0 reads on past it.
void HandleEnd(VectorCall &call) {
    call.breakResult = static_cast<uint16_t>(SoBreak(call.proc, SO_BREAK_END));
    call.consumed = 0;
}

// Records 21 and 22 are passed over by 12 bytes, whatever their length says.
void HandlePassOver12(VectorCall &call) {
    if (call.proc->save.remainingLength != 0) WpgSeek(call.file, 12, kSeekRelative, call.proc);
    call.consumed = 12;
}

// Every type without a handler is skipped whole, bitmap records included.
void HandleSkip(VectorCall &call) {
    call.consumed = call.proc->save.remainingLength;
    if (call.consumed != 0) WpgSeek(call.file, call.consumed, kSeekRelative, call.proc);
}

constexpr std::array<RecordHandler, 256> MakeHandlers() {
    std::array<RecordHandler, 256> t{};
    for (auto &h : t) h = HandleSkip;
    t[1] = HandleFillAttributes;
    t[2] = HandleLineAttributes;
    t[5] = HandleLine;
    t[6] = HandlePolyline;
    t[7] = HandleRectangle;
    t[8] = HandlePolygon;
    t[9] = HandleEllipse;
    t[12] = HandleText;
    t[13] = HandleTextAttributes;
    t[14] = HandleColorMap;
    t[15] = HandleStart;
    t[16] = HandleEnd;
    t[19] = HandleCurvedPolyline;
    t[21] = HandlePassOver12;
    t[22] = HandlePassOver12;
    t[24] = HandleWpText;
    t[36] = HandleExtendedAttributes;  // '$'
    t[47] = HandlePointList;           // '/'
    return t;
}

constexpr std::array<RecordHandler, 256> kHandlers = MakeHandlers();

}  // namespace

}  // namespace vswpg

using namespace vswpg;

extern "C" int32_t StreamReadVector(CharFile *file, Proc *proc) {
    VectorCall call{};
    call.file = file;
    call.proc = proc;
    call.transform.one = 1;
    // Every read call opens with mode 1, also after a call that ended on a line or fill attribute.
    SendMode(call, kModeText);
    while (call.breakResult == 0) {
        call.resetTransform = false;
        call.drawn = false;
        call.consumed = 0;
        call.type = ReadByte(file, proc);
        if (call.type == kEndOfData) {
            SoBreak(proc, SO_BREAK_END);
            return -1;
        }
        proc->save.remainingLength = ReadRecordLength(file, proc);
        kHandlers[call.type](call);
        const uint32_t remaining = proc->save.remainingLength;
        if (call.consumed < remaining) WpgSeek(file, remaining - call.consumed, kSeekRelative, proc);
        if (call.resetTransform) {
            call.transform.kind = VW_TRANSFORM_RESET;
            SoDrawAttr(proc, VATTR_TRANSFORM, sizeof call.transform, &call.transform);
            call.resetTransform = false;
        }
        if (call.drawn) call.breakResult = static_cast<uint16_t>(SoBreak(proc, SO_BREAK_OBJECT));
    }
    return 0;
}
