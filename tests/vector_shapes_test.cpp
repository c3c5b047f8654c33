// Shape records: 5, 6, 7, 8, 9, 19 and 47.
#include <gtest/gtest.h>

#include <string>

#include "vector_trace.h"
#include "vswpg/vswpg.h"

using namespace vectortest;
using wpgtest::Body;

namespace {

// count points (i, -i) as the file holds them, and the VOBJ_POINTS hex of points first..last-1.
Body Points(int count) {
    Body body;
    for (int i = 0; i < count; ++i) body.i16(i).i16(-i);
    return body;
}

std::string PointsHex(int first, int last) {
    std::string hex;
    for (int i = first; i < last; ++i) hex += Hex16({i, -i});
    return hex;
}

std::string PolyBegin(int kind, int count) { return Object(VOBJ_POLY_BEGIN, Hex16({kind, count})); }
std::string PolyEnd() { return Object(VOBJ_POLY_END, ""); }

Body Ellipse(int cx, int cy, int rx, int ry, int rotation, int start, int end, int flags) {
    return Body().i16(cx).i16(cy).i16(rx).i16(ry).i16(rotation).i16(start).i16(end).u16(flags);
}

std::string Transform(int kind, int cx, int cy, int angle) {
    return Attr(VATTR_TRANSFORM, Hex16({1, kind, cx, cy}) + std::string(44, '0') + Hex16({angle, 0}));
}

}  // namespace

TEST(Shapes, LineAndRectangleWrapIn16Bits) {
    Picture picture;
    picture.record(5, Body().i16(1).i16(-2).i16(32767).i16(-32768))
        .record(7, Body().i16(100).i16(200).i16(-50).i16(30))
        .record(7, Body().i16(32767).i16(-32768).i16(1).i16(-1));
    EXPECT_EQ(Calls(picture), (Lines{Object(VOBJ_LINE, Hex16({1, -2, 32767, -32768})), Break(),
                                     Object(VOBJ_RECTANGLE, Hex16({100, 200, 50, 230})), Break(),
                                     Object(VOBJ_RECTANGLE, Hex16({32767, -32768, -32768, 32767})),
                                     Break()}));
}

// Points go in batches of 128, and no batch is empty.
TEST(Shapes, PointBatches) {
    struct Case {
        int type, kind, count;
        std::vector<int> batchEnds;
    };
    const Case cases[] = {
        {6, 1, 300, {128, 256, 300}},
        {8, 2, 128, {128}},
        {6, 1, 129, {128, 129}},
        {8, 2, 1, {1}},
        {6, 1, 0, {}},
        {19, 3, 256, {128, 256}},
    };
    for (const Case &c : cases) {
        Picture picture;
        Body body;
        if (c.type == 19) body.raw({0xEE, 0xEE, 0xEE, 0xEE});  // not used
        picture.record(c.type, body.i16(c.count).raw(Points(c.count).bytes()));
        Lines expected{PolyBegin(c.kind, c.count)};
        int first = 0;
        for (int last : c.batchEnds) {
            expected.push_back(Object(VOBJ_POINTS, PointsHex(first, last)));
            first = last;
        }
        expected.push_back(PolyEnd());
        expected.push_back(Break());
        EXPECT_EQ(Calls(picture), expected) << "type " << c.type << " count " << c.count;
    }
}

// A count with bit 15 set sends the sequence without points and consumes only the fixed fields, so
// the loop skips the rest of the record by its length: the bytes after the count are not read.
TEST(Shapes, NegativeCountConsumesFixedFieldsOnly) {
    for (int type : {6, 8, 19}) {
        Picture picture;
        Body body;
        if (type == 19) body.raw({0, 0, 0, 0});
        body.i16(-1).fill(8, 0x05);  // what would misread as records if it were not skipped
        picture.record(type, body);
        const int kind = type == 6 ? 1 : type == 8 ? 2 : 3;
        EXPECT_EQ(Calls(picture), (Lines{PolyBegin(kind, -1), PolyEnd(), Break()})) << type;
    }
}

TEST(Shapes, EllipseOrArc) {
    struct Case {
        int start, end, flags;
        int code;
    };
    const Case cases[] = {
        {0, 360, 0, VOBJ_ELLIPSE},
        {0, 360, 3, VOBJ_ELLIPSE},        // the flags are not looked at for a full ellipse
        {0, -32408, 0, VOBJ_ELLIPSE},     // -324080 tenths is 3600 in 16 bits
        {0, 0, 0, VOBJ_ARC},
        {360, 0, 0, VOBJ_ARC},
        {10, 20, 1, VOBJ_ARC_BIT0},
        {10, 20, 2, VOBJ_ARC_BIT1},
        {10, 20, 3, VOBJ_ARC_BIT0},
        {10, 20, 0xFFFC, VOBJ_ARC},       // only bits 0 and 1 count
        {4000, -90, 0, VOBJ_ARC},         // 40000 tenths wraps to -25536
    };
    for (const Case &c : cases) {
        Picture picture;
        picture.record(9, Ellipse(100, 50, 30, 20, 0, c.start, c.end, c.flags));
        const std::string box = Hex16({70, 30, 130, 70});
        const std::string object =
            c.code == VOBJ_ELLIPSE
                ? Object(c.code, box)
                : Object(c.code, box + Hex16({static_cast<int16_t>(c.start * 10),
                                              static_cast<int16_t>(c.end * 10)}));
        EXPECT_EQ(Calls(picture), (Lines{object, Break()})) << c.start << " " << c.end << " " << c.flags;
    }
}

// The rotation goes before the shape; the reset, with the same centre and angle, after the
// record and before its break.
TEST(Shapes, RotationThenResetThenBreak) {
    Picture picture;
    picture.record(9, Ellipse(-32768, 10, 1, 2, 45, 0, 360, 0))
        .record(9, Ellipse(5, 5, 1, 1, 0, 0, 90, 0))
        .record(9, Ellipse(5, 5, 1, 1, 3277, 0, 90, 2));  // 32770 tenths wraps to -32766
    EXPECT_EQ(Calls(picture),
              (Lines{Transform(2, -32768, 10, 450), Object(VOBJ_ELLIPSE, Hex16({32767, 8, -32767, 12})),
                     Transform(1, -32768, 10, 450), Break(),
                     Object(VOBJ_ARC, Hex16({4, 4, 6, 6, 0, 900})), Break(),
                     Transform(2, 5, 5, -32766), Object(VOBJ_ARC_BIT1, Hex16({4, 4, 6, 6, 0, 900})),
                     Transform(1, 5, 5, -32766), Break()}));
}

// Record 47: a point list in sub-record 31, then every record up to and including the next one of
// type 49 is passed over, drawing records included.
TEST(PointList, DrawsThenPassesOverUpToRecord49) {
    Picture picture;
    Body sub = Body().i16(2).raw(Points(2).bytes()).fill(3, 0xEE);  // the sub-record's own rest
    Body body = Body().u8(31).u8(static_cast<uint32_t>(sub.size())).raw(sub.bytes()).fill(4, 0xEE);
    picture.record(47, body)
        .record(5, Body().i16(7).i16(7).i16(7).i16(7))
        .record(0x31, Body().fill(6, 0x05))
        .record(5, Body().i16(8).i16(8).i16(8).i16(8));
    EXPECT_EQ(Calls(picture), (Lines{PolyBegin(4, 2), Object(VOBJ_POINTS, PointsHex(0, 2)), PolyEnd(),
                                     Break(), Object(VOBJ_LINE, Hex16({8, 8, 8, 8})), Break()}));
}

TEST(PointList, SubRecordLengthForms) {
    for (wpgtest::LengthForm form : {wpgtest::LengthForm::Byte, wpgtest::LengthForm::Word,
                                     wpgtest::LengthForm::Long}) {
        Picture picture;
        wpgtest::Bytes length;
        Body sub = Body().i16(1).raw(Points(1).bytes());
        wpgtest::PutLength(length, static_cast<uint32_t>(sub.size()), form);
        picture.record(47, Body().u8(31).raw(length).raw(sub.bytes())).record(49, Body());
        EXPECT_EQ(Calls(picture), (Lines{PolyBegin(4, 1), Object(VOBJ_POINTS, PointsHex(0, 1)),
                                         PolyEnd(), Break()}));
    }
}

TEST(PointList, OtherSubRecordDrawsNothing) {
    Picture picture;
    picture.record(47, Body().u8(30).u8(6).i16(1).i16(1).i16(1))
        .record(5, Body().i16(7).i16(7).i16(7).i16(7));
    EXPECT_EQ(Calls(picture), (Lines{Object(VOBJ_LINE, Hex16({7, 7, 7, 7})), Break()}));
}

TEST(PointList, NegativeCountConsumesTheCountOnly) {
    Picture picture;
    // Sub-record length 2: just the count; the record's length covers the junk after it.
    picture.record(47, Body().u8(31).u8(2).i16(-3).fill(12, 0x05)).record(49, Body().fill(3, 0));
    EXPECT_EQ(Calls(picture), (Lines{PolyBegin(4, -3), PolyEnd(), Break()}));
}

// A type byte 255 ends the search, and the picture ends there: the reader is left on the 255, so
// the loop reads it next, also after a stop and after a resume on a fresh Proc.
TEST(PointList, TypeByte255EndsTheSearchAndThePicture) {
    wpgtest::WpgBuilder file;
    file.start(100, 50)
        .record(47, Body().u8(31).u8(6).i16(1).i16(3).i16(4))
        .record(5, Body().i16(7).i16(7).i16(7).i16(7))  // passed over
        .endOfData()
        .line(8, 8, 8, 8);  // after the end of the data: never read
    const std::string objects = Object(VOBJ_POLY_BEGIN, Hex16({4, 1})) + "\n" +
                                Object(VOBJ_POINTS, Hex16({3, 4})) + "\n" + PolyEnd() + "\n";
    const std::string tail = "SO_BREAK 2 0\nread -1\nclose\n";
    const std::string trace = TraceText(file.bytes());
    EXPECT_NE(trace.find(objects + "SO_BREAK 10 0\n" + tail), std::string::npos) << trace;

    const std::string stopped = TraceText(file.bytes(), vswpghost::HostMode::Stop);
    EXPECT_NE(stopped.find(objects + "SO_BREAK 10 1\nread 0\n" + Mode(1) + "\nSO_BREAK 2 1\n" +
                           "read -1\nclose\n"),
              std::string::npos)
        << stopped;

    // The saved position is the 255's (16 header bytes, 8 of the start record, 10 of record 47,
    // 10 of the line), with the remaining length 0.
    const std::string resumed = TraceText(file.bytes(), vswpghost::HostMode::Resume);
    const uint32_t position = 16 + 8 + 10 + 10;
    const std::string save = "save " + Hex32({position, 0, 0, 0, 0});
    EXPECT_NE(resumed.find(save + "\nrestore "), std::string::npos) << resumed;
    EXPECT_NE(resumed.find(Mode(1) + "\nSO_BREAK 2 1\nread -1\nclose\n"), std::string::npos)
        << resumed;
}
