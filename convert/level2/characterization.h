// The object characterization that opens every object record: a word of flags, then the fields the
// flags call for, in this order:
//
//   flags & 0x0020   u16 object ID
//   flags & 0x0010   16.16 rotation angle, degrees counter-clockwise (not used: see below)
//   flags & 0x0008   16.16 a, d: the diagonal of the matrix
//   flags & 0x0014   16.16 c, b: its other pair (the rotation flag brings it too)
//   flags & 0x0002   48-bit fixed-point e, f: the translation
//
// The matrix maps the object's coordinates to its parent's: x' = a x + c y + e, y' = b x + d y + f.
// The stored pairs already hold the rotation; the angle field may even disagree with them in sign,
// so the matrix alone places the object.
#pragma once

#include <cstdint>

#include "convert/level2/byte_reader.h"
#include "convert/level2/model.h"

namespace vswpgconv::level2 {

namespace flag {
constexpr uint16_t kFramed = 0x8000;  // stroke the outline with the pen
constexpr uint16_t kClosed = 0x4000;  // join the last point to the first
constexpr uint16_t kFilled = 0x2000;  // fill the inside with the brush
constexpr uint16_t kObjectId = 0x0020;
constexpr uint16_t kRotation = 0x0010;
constexpr uint16_t kScale = 0x0008;
constexpr uint16_t kSkew = 0x0004;
constexpr uint16_t kTranslation = 0x0002;
}  // namespace flag

struct ObjectHead {
    uint16_t flags = 0;
    uint16_t id = 0;
    double angle = 0;  // as stored, for the facts; the matrix places the object
    Affine matrix;

    bool framed() const { return (flags & flag::kFramed) != 0; }
    bool closed() const { return (flags & flag::kClosed) != 0; }
    bool filled() const { return (flags & flag::kFilled) != 0; }
};

// Reads the characterization at the body's position (the body is marked short when it lacks it).
ObjectHead ReadObjectHead(RecordBody &body);

}  // namespace vswpgconv::level2
