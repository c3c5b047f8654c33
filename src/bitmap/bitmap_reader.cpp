// StreamReadBmp: the picture of a bitmap section, one scan line at a time. The section scan leaves
// the reader at the first encoded byte of the record's lines; every call decodes lines into the
// line buffer, hands each to the host with SO_SCAN_LINE and asks with SO_BREAK 8 whether to go
// on. Lines the file marks as repeats are delivered again from the line buffer; when the buffer
// does not hold the line they repeat (after a restore into another Proc, or when a repeat opcode
// arrives in the middle of a line), that line is decoded once more from its position (a rebuild).
//
// A call may stop at any break with code 8, and the host may then save SaveData and the stream
// position and give them back to a freshly opened Proc. So at every such break SaveData (remaining
// length, pending repeats, line number, line position) and the stream position say exactly where
// reading goes on: the stream stands at the first encoded byte of the next line, or just after a
// repeat opcode whose copies are pending, and the line position names the line those copies
// repeat. Nothing else carries over from one call to the next but the line buffer and the position
// of the line it holds, and those are only ever a shortcut: where they do not hold the line, it is
// rebuilt, so a stop or a restore never changes the picture.
//
//   entry ──pending copies──> COPIES (or REBUILD when the buffer lacks the line)
//     │                         │
//     ├─────────────────────────┘
//     v
//   end test (only once a line was delivered)
//     │
//     v
//   LINE ◄──────────────────────────────────────────────────────────────┐
//     │ decode opcodes while the column is below bytes per line          │
//     ├── line full ──> COMPLETE: SO_SCAN_LINE, count it, SO_BREAK 8     │
//     │                   │ (a rebuilt line: seek back, it is one copy)  │
//     │                   v                                              │
//     │                 COPIES ──> end test ─────────────────────────────┤
//     │                                                                  │
//     └── repeat n ──> n = 0: end test, then the line starts over ───────┤
//                      n > 0: COPIES ──> end test ───────────────────────┤
//                             or REBUILD ──> LINE (seek to line position)┘
//
//   COPIES: for each pending copy, SO_SCAN_LINE from the buffer and SO_BREAK 8.
//   end test: a remaining length of exactly 0 ends the picture (SO_BREAK 2); so does a delivered
//   line that brings the line number to the height. A non-zero answer to SO_BREAK 8 ends the call.
//
// A rebuild never spans a return: it ends with the line it decodes, before that line's break.
#include <cstring>

#include "bitmap/rle_decoder.h"
#include "frame/so_rtns.h"
#include "reader/record_reader.h"

using namespace vswpg;

namespace {

// The state of one call. None of it survives a return: the next call recomputes it on entry.
struct BitmapCall {
    CharFile *file;
    Proc *proc;
    bool twoBit;
    uint32_t column;     // next line-buffer byte to write
    uint32_t lineStart;  // stream position of the line being decoded
    // Bytes have been written into the buffer since the last delivered line, so it no longer
    // holds that line, even when the column is back at 0 after a line started over.
    bool bufferTouched;
    bool rebuilding;
    uint32_t returnPosition;   // where reading goes on after the rebuilt line
    uint32_t returnRemaining;  // and the remaining length there
};

void SendLine(Proc *proc) { SoAddress(proc, SO_SCAN_LINE, proc->bitmap.lineBuffer); }

// Counts a delivered line. True when the call ends: the line brought the count to the height
// (the picture is over), or the host answered the break after it with a stop.
bool CountLine(Proc *proc) {
    ++proc->save.lineNumber;
    if (proc->save.lineNumber >= proc->bitmapHeader.height) {
        SoBreak(proc, SO_BREAK_END);
        return true;
    }
    return SoBreak(proc, SO_BREAK_SCAN_LINE) != 0;
}

// The end test of a line boundary: the record's bytes are used up exactly. A remaining length
// that wrapped below zero never ends the picture here; the height does.
bool EndOfRecord(Proc *proc) {
    if (proc->save.remainingLength != 0) return false;
    SoBreak(proc, SO_BREAK_END);
    return true;
}

// Delivers the pending copies from the line buffer. Pending repeats drop before each copy is
// sent, so that a stop at its break leaves only the copies still owed.
bool DeliverCopies(Proc *proc) {
    SaveData &save = proc->save;
    while (save.pendingRepeats > 0) {
        --save.pendingRepeats;
        SendLine(proc);
        if (CountLine(proc)) return true;
    }
    return false;
}

// Makes the buffer hold the zero line, as a freshly opened stream has it.
void ClearLineBuffer(BitmapCall &call) {
    BitmapState &b = call.proc->bitmap;
    if (b.lineBuffer != nullptr) std::memset(b.lineBuffer, 0, b.lineBufferSize);
    b.bufferedLinePosition = 0;
    call.bufferTouched = false;
}

// Whether the copies can come from the line buffer; false asks for a rebuild. A line position of
// 0 means no line has been decoded (a record header always precedes the encoded lines, so no line
// starts at 0): the copies are then the zero line, and the buffer is cleared if anything else is
// in it.
bool BufferHoldsLastLine(BitmapCall &call) {
    const uint32_t linePosition = call.proc->save.linePosition;
    const BitmapState &b = call.proc->bitmap;
    if (linePosition == 0) {
        if (call.bufferTouched || b.bufferedLinePosition != 0) ClearLineBuffer(call);
        return true;
    }
    if (b.bufferedLinePosition != linePosition) return false;
    if (call.bufferTouched) {
        // A half-written line overwrote the buffer: the copy kept beside it still holds the line.
        if (b.bytesPerLine != 0) std::memcpy(b.lineBuffer, b.lastLine, b.bytesPerLine);
        call.bufferTouched = false;
    }
    return true;
}

// Keeps a copy of the line just delivered, for a repeat that comes in the middle of the next one.
void KeepLastLine(BitmapState &b) {
    if (b.bytesPerLine != 0) std::memcpy(b.lastLine, b.lineBuffer, b.bytesPerLine);
}

void BeginRebuild(BitmapCall &call, uint32_t returnPosition) {
    call.rebuilding = true;
    call.returnPosition = returnPosition;
    call.returnRemaining = call.proc->save.remainingLength;
    WpgSeek(call.file, call.proc->save.linePosition, kSeekAbsolute, call.proc);
    call.column = 0;
}

void StartLine(BitmapCall &call) {
    call.column = 0;
    call.lineStart = WpgTell(call.file, call.proc);
}

// The column reached bytes per line. True when the call ends.
bool CompleteLine(BitmapCall &call) {
    Proc *proc = call.proc;
    SendLine(proc);
    if (call.rebuilding) {
        // The rebuilt line is the first of the pending copies; reading goes on after the opcode
        // (or the break) that asked for them, with the remaining length it had there.
        call.rebuilding = false;
        proc->bitmap.bufferedLinePosition = proc->save.linePosition;
        WpgSeek(call.file, call.returnPosition, kSeekAbsolute, proc);
        proc->save.remainingLength = call.returnRemaining;
        --proc->save.pendingRepeats;
    } else {
        proc->bitmap.bufferedLinePosition = proc->save.linePosition = call.lineStart;
    }
    KeepLastLine(proc->bitmap);
    call.bufferTouched = false;
    if (CountLine(proc)) return true;
    if (DeliverCopies(proc)) return true;
    if (EndOfRecord(proc)) return true;
    StartLine(call);
    return false;
}

// A repeat opcode with the count n. True when the call ends.
bool Repeat(BitmapCall &call, uint32_t n) {
    Proc *proc = call.proc;
    if (call.rebuilding) {
        // The line being rebuilt was decoded whole once, so it holds no repeat opcode; one here
        // means the saved block did not describe this file. Start the line over and go on.
        call.column = 0;
        return false;
    }
    if (call.column > 0) call.bufferTouched = true;
    proc->save.pendingRepeats = static_cast<int16_t>(n);
    if (n == 0) {
        if (proc->save.remainingLength == 0) {
            // The picture ends inside a line: leave the buffer holding a line the positions name.
            if (call.bufferTouched) ClearLineBuffer(call);
            SoBreak(proc, SO_BREAK_END);
            return true;
        }
        // The line being decoded starts over; what it had written is overwritten by what follows.
        StartLine(call);
        return false;
    }
    // A repeat inside a half-written line repeats the last whole line, not the half-written one:
    // the buffer no longer holds it, so it is rebuilt (or cleared, when it is the zero line).
    if (!BufferHoldsLastLine(call)) {
        BeginRebuild(call, WpgTell(call.file, proc));
        return false;
    }
    if (DeliverCopies(proc)) return true;
    if (EndOfRecord(proc)) return true;
    StartLine(call);
    return false;
}

}  // namespace

extern "C" int32_t StreamReadBmp(CharFile *file, Proc *proc) {
    BitmapCall call{};
    call.file = file;
    call.proc = proc;
    call.twoBit = proc->bitmap.depth == 2;
    StartLine(call);

    if (proc->save.pendingRepeats > 0) {
        if (BufferHoldsLastLine(call)) {
            if (DeliverCopies(proc)) return 0;
        } else {
            BeginRebuild(call, call.lineStart);
        }
    }
    // A call that goes on after a delivered line makes the end test that the previous call would
    // have made had the host not stopped it.
    if (!call.rebuilding && proc->save.lineNumber > 0 && EndOfRecord(proc)) return 0;

    for (;;) {
        const int32_t repeat = DecodeLine(file, proc, call.twoBit, call.column);
        const bool ends = repeat == kNoRepeat ? CompleteLine(call)
                                              : Repeat(call, static_cast<uint32_t>(repeat));
        if (ends) return 0;
    }
}
