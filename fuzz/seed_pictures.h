// WPG pictures built with the test builder: every vector record kind, every bitmap depth and
// opcode, each length form. They seed the fuzz corpus and are the "built files" of the hostile-file
// tests, which read them truncated at every byte.
#pragma once

#include <string>
#include <vector>

#include "wpg_builder.h"

namespace vswpgfuzz {

using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::LengthForm;
using wpgtest::WpgBuilder;

struct Seed {
    std::string name;
    Bytes bytes;
};

inline Body Points(int16_t count, int16_t step) {
    Body b;
    b.i16(count);
    for (int i = 0; i < count; ++i) b.i16(static_cast<int16_t>(i * step)).i16(static_cast<int16_t>(i * 3));
    return b;
}

// A picture with every vector record kind the reader knows, then an end record.
inline Bytes EveryVectorRecord(bool colorMap) {
    WpgBuilder w;
    w.start(4000, 3000);
    if (colorMap) w.colorMap(0, {0x102030, 0xFF0000, 0x00FF00, 0x0000FF});
    w.record(1, Body().u8(7).u8(3));                       // fill: style, colour index
    w.record(2, Body().u8(2).u8(4).u16(10));               // line: style, colour, width
    w.record(36, Body().u16(0x0808).u8(1).u8(2).u8(3).u8(0).u16(0).u8(4).u8(5).u8(6).u8(0));
    w.line(1, 2, 3, 4);
    w.record(6, Points(5, 10));                            // polyline
    w.record(7, Body().i16(100).i16(200).i16(-50).i16(30));  // rectangle
    w.record(8, Points(130, 7));                           // polygon, two batches
    w.record(9, Body().i16(500).i16(400).i16(100).i16(50).i16(45).i16(0).i16(360).u16(0));
    w.record(9, Body().i16(500).i16(400).i16(100).i16(50).i16(0).i16(30).i16(90).u16(1));
    w.record(19, Body().u32(0).raw(Points(4, 20).bytes()));  // curved polyline
    w.record(13, Body().i16(7).i16(-8).fill(10, 0).u16(3408).u8(0).u8(1).u8(1).u8(5).i16(90));
    w.record(12, Body().i16(5).i16(10).i16(20).text("Hello"));
    // Word-processor text: header, a colour change, a fixed-length function, then characters.
    Body wp;
    wp.u32(0).i16(0).u16(14).i16(30).u16(0).u16(0).i16(40).i16(24).i16(32).u8(0);
    wp.raw({0xD0, 0x02, 0x04, 0x00, 0x00, 0x05, 0x00, 0x00}).raw({0xC3, 0x0C, 0xC3}).text("ABC");
    w.record(24, wp);
    // A point list in sub-record 31, then records passed over up to the record 49.
    Body pl;
    pl.u8(31).u8(14).raw(Points(3, 5).bytes());
    w.record(47, pl);
    w.line(9, 9, 9, 9);
    w.record(49, Body().u16(1));
    w.record(21, Body().fill(12, 0));
    w.record(22, Body().fill(20, 1));
    w.record(0, Body().fill(3, 0));
    w.end();
    w.line(5, 6, 7, 8);
    return w.bytes();
}

inline Bytes Bitmap(uint16_t width, uint16_t height, uint16_t depth, const Bytes &encoded, bool type20) {
    WpgBuilder w;
    w.start(100, 100);
    if (depth == 8) w.colorMap(0, {0x000000, 0x808080, 0xFFFFFF});
    w.bitmap(width, height, depth, encoded, type20);
    return w.bytes();
}

// A picture of palette indices with a later colour map, and inside it a 1-bit bitmap after a map of
// entries 0 and 1 and a type-20 bitmap turned by 30 degrees.
inline Bytes LaterMapAndBitmaps() {
    WpgBuilder w;
    w.start(2000, 1500).colorMap(0, {0x102030, 0xFF0000});
    w.record(1, Body().u8(1).u8(1)).record(7, Body().i16(10).i16(10).i16(500).i16(400));
    w.colorMap(1, {0x00FF00});
    w.record(1, Body().u8(1).u8(1)).record(7, Body().i16(600).i16(10).i16(500).i16(400));
    w.record(11, Body().u16(16).u16(2).u16(1).u16(0).u16(0).raw(wpgtest::RleRun(4, 0x5A)));
    w.record(20, Body().i16(30).i16(100).i16(100).i16(900).i16(700).u16(4).u16(2).u16(8).u16(0).u16(0).raw(
                     wpgtest::RleRun(8, 3)));
    w.line(1, 2, 3, 4).end();
    return w.bytes();
}

inline std::vector<Seed> BuiltSeeds() {
    std::vector<Seed> s;
    s.push_back({"vector_all", EveryVectorRecord(false)});
    s.push_back({"vector_all_map", EveryVectorRecord(true)});
    s.push_back({"vector_later_map_bitmaps", LaterMapAndBitmaps()});
    s.push_back({"vector_line", WpgBuilder().start(100, 50).line(1, 2, 3, 4).end().bytes()});
    s.push_back({"vector_no_frame", WpgBuilder().line(1, 2, 3, 4).bytes()});
    s.push_back({"vector_data", WpgBuilder(false).start(100, 50).line(1, 2, 3, 4).endOfData().bytes()});
    // Each length form, on a skipped record and on a line.
    for (LengthForm form : {LengthForm::Byte, LengthForm::Word, LengthForm::Long}) {
        WpgBuilder w;
        w.start(10, 10).record(3, Body().fill(300, 0), form).record(5, Body().i16(1).i16(2).i16(3).i16(4), form);
        s.push_back({"length_form_" + std::to_string(static_cast<int>(form)), w.bytes()});
    }
    s.push_back({"length_lies", WpgBuilder().start(10, 10).recordWithLength(6, 0x7FFFFFFF, Points(2, 1)).bytes()});

    using wpgtest::Concat;
    using wpgtest::RleFill;
    using wpgtest::RleLiteral;
    using wpgtest::RleRepeat;
    using wpgtest::RleRun;
    const Bytes mixed = Concat({RleRun(3, 0x11), RleLiteral({1, 2, 3}), RleFill(2),  // line 1
                                RleRepeat(2),                                     // lines 2, 3
                                RleLiteral({9, 8, 7, 6, 5, 4, 3, 2}),             // line 4
                                RleRepeat(0), RleRun(8, 0x55)});                 // restart, line 5
    for (uint16_t depth : {1, 2, 4, 8, 24}) {
        const uint16_t width = static_cast<uint16_t>(depth == 24 ? 3 : depth == 1 ? 64 : 64 / depth);
        s.push_back({"bitmap_d" + std::to_string(depth), Bitmap(width, 5, depth, mixed, false)});
        s.push_back({"bitmap20_d" + std::to_string(depth), Bitmap(width, 5, depth, mixed, true)});
    }
    s.push_back({"bitmap_height0", Bitmap(8, 0, 8, RleRun(8, 1), false)});
    s.push_back({"bitmap_repeat_far", Bitmap(8, 300, 8, Concat({RleRun(8, 1), RleRepeat(255), RleRepeat(255)}), false)});
    s.push_back({"bitmap_short", Bitmap(16, 4, 8, RleRun(16, 7), false)});
    s.push_back({"bitmap_wide", Bitmap(4000, 2, 8, Concat({RleFill(255), RleRun(127, 3)}), false)});
    return s;
}

}  // namespace vswpgfuzz
