/*
 * Decodes the head of an object record in one forward pass: a field whose flag is clear takes no
 * bytes and keeps its default.
 */
#include "convert/level2/characterization.h"

namespace vswpgconv::level2 {

ObjectHead ReadObjectHead(RecordBody &body) {
    ObjectHead head;
    head.flags = body.U16();
    if (head.flags & flag::kObjectId) head.id = body.U16();
    if (head.flags & flag::kRotation) head.angle = body.F32();
    if (head.flags & flag::kScale) {
        head.matrix.a = body.F32();
        head.matrix.d = body.F32();
    }
    // Flags of 0x0010 alone are followed by 12 bytes: the angle, then c and b.
    if (head.flags & (flag::kSkew | flag::kRotation)) {
        head.matrix.c = body.F32();
        head.matrix.b = body.F32();
    }
    if (head.flags & flag::kTranslation) {
        head.matrix.e = body.F48();
        head.matrix.f = body.F48();
    }
    return head;
}

}  // namespace vswpgconv::level2
