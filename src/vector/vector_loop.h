// The vector read loop and the contract between it and the record handlers.
//
// The loop reads a record header (type and length; the length becomes the remaining length in
// SaveData), calls the handler for the type, then:
//   - skips what the handler left unread: when the consumed count is below the remaining length
//     (unsigned), a relative seek by the difference;
//   - when the handler sent a rotation, sends the reset transform;
//   - when the handler drew an object, calls SO_BREAK with code 10; a non-zero answer (low 16
//     bits) ends the read call with the reader at the start of the next record.
#pragma once

#include <cstdint>

#include "frame/proc.h"
#include "vector/vector_codes.h"

namespace vswpg {

// What lives for one read call only.
struct VectorCall {
    CharFile *file;
    Proc *proc;
    uint32_t type;         // type byte of the current record
    uint32_t consumed;     // body bytes of the current record the handler took
    bool drawn;            // the handler sent an object
    bool resetTransform;   // the handler sent a rotation
    uint16_t breakResult;  // the last SO_BREAK answer, kept in 16 bits
    uint16_t mode;         // the VATTR_MODE payload
    uint32_t textColor;    // the VATTR_TEXT_COLOR payload
    VattrTransform transform;
};

using RecordHandler = void (*)(VectorCall &call);

// Sends VATTR_MODE with the given value.
void SendMode(VectorCall &call, uint16_t mode);

// Whole degrees to tenths of a degree, kept in 16 bits as the host receives them.
inline int16_t DegreesToTenths(int16_t degrees) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(degrees) * 10u));
}

// Sends VOBJ_TEXT (records 12 and 24, text.cpp): text x, text y and the alignment flags go into the
// header with the count field given, followed by the `kept` characters of the character area.
void SendText(VectorCall &call, uint32_t kept, int16_t countField);

// Handlers, one per record family.
void HandleFillAttributes(VectorCall &call);      // 1   pen_brush.cpp
void HandleLineAttributes(VectorCall &call);      // 2   pen_brush.cpp
void HandleExtendedAttributes(VectorCall &call);  // 36  pen_brush.cpp
void HandleLine(VectorCall &call);                // 5   shapes.cpp
void HandlePolyline(VectorCall &call);            // 6   shapes.cpp
void HandleRectangle(VectorCall &call);           // 7   shapes.cpp
void HandlePolygon(VectorCall &call);             // 8   shapes.cpp
void HandleEllipse(VectorCall &call);             // 9   shapes.cpp
void HandleCurvedPolyline(VectorCall &call);      // 19  shapes.cpp
void HandlePointList(VectorCall &call);           // 47  shapes.cpp
void HandleText(VectorCall &call);                // 12  text.cpp
void HandleTextAttributes(VectorCall &call);      // 13  text.cpp
void HandleWpText(VectorCall &call);              // 24  wp_text.cpp

}  // namespace vswpg
