// The facts of a level-2 picture for info, from the reader's own read loop: size, units, objects
// by kind, bitmaps, text, pages and the records passed over and why, as text and as JSON.
#include <gtest/gtest.h>

#include <string>

#include "convert/level2/level2_facts.h"
#include "host/file_source.h"
#include "wpg2_builder.h"

namespace {

using namespace wpg2test;

// One picture with every kind of fact in it, shared by both tests. It has 23 records: eight from
// start, five single shapes, the group, the bitmap and its data, the text line and its data, four
// that are passed over, and the end record. Adding a record here changes the expected texts below.
Bytes Picture() {
    Wpg2Builder b;
    b.start(0, 0, 2400, 1200);  // 2 x 1 inches, with the seven page settings
    b.polyline(Head::Plain(kFramed), {{0, 0}, {10, 10}});
    b.polyline(Head::Plain(kFramed), {{0, 0}, {10, 10}});
    b.polycurve(Head::Plain(kFramed), {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {5, 5}, {5, 5}});
    b.ellipse(Head::Plain(kFilled), {100, 100}, {50, 50});
    b.arc(Head::Plain(kFramed), {100, 100}, {50, 50}, {50, 0}, {0, 50});
    // The group counts two members, the bitmap and the text line. The bitmap's data counts toward
    // the bitmap, not the group.
    b.group(Head::Plain(0), 0, 0, 100, 100, 2);
    b.bitmap(Head::Plain(0), 0, 0, 100, 100, 1);
    b.bitmapData(3, 2, 4, 1, rle::Encode({{1, 2, 3}, {4, 5, 6}}));
    b.textLine(Head::Plain(0, 0), {10, 10});
    // The byte after the plain letters must come out as é in UTF-8, so the text facts show
    // converted text and not the stored bytes.
    b.textData(Concat({WpText("Caf"), Bytes{0x0F}}));
    // Nothing in this record's data can be recognised, so it is reported by its number alone.
    b.record(99, Fields().u8(1));
    // This type number is no better known than 99. It is the opening characters of the data that
    // make it count as embedded EPS.
    b.record(98, Fields().text("%!PS-Adobe"));
    b.record(42, Fields().u16(3));  // a pen pattern
    // The same kind of record as the bitmap's data above, but with no bitmap open. It goes into
    // the passed-over list and adds nothing to the bitmaps line.
    b.bitmapData(1, 1, 4, 0, {0});  // outside a bitmap
    return b.end().bytes();
}

TEST(Level2Facts, TextTellsWhatThePictureHolds) {
    const Bytes file = Picture();
    vswpghost::MemorySource source(file);
    vswpgconv::Level2Facts facts;
    const auto result = vswpgconv::GatherLevel2Facts(source, facts);
    ASSERT_EQ(result.end, vswpgconv::Level2End::Ended) << result.error;
    // The whole report is compared as one string, so the spacing, the order of the lines and the
    // singular or plural of each count matter. The size in inches is units divided by units per
    // inch: 2400 / 1200 = 2.00 and 1200 / 1200 = 1.00.
    EXPECT_EQ(vswpgconv::Level2FactsText("pic.wpg", facts),
              "file:        pic.wpg\n"
              "level:       2 (WPG 2.0)\n"
              "picture:     vector\n"
              "frame:       left 0, top 1200, right 2400, bottom 0\n"
              "size:        2400 x 1200 units (2.00 x 1.00 inches)\n"
              "units:       1200 x 1200 per inch (the file's: 1200 x 1200)\n"
              "precision:   16-bit positions\n"
              "colours:     RGB values\n"
              "objects:     2 polylines, 1 polycurve, 1 ellipse, 1 arc, 1 bitmap, 1 text line, 1 group\n"
              "records:     23\n"
              "bitmaps:     3 x 2 pixels, 8 bits per pixel, run-length\n"
              "text:        \"Café\"\n"
              "pages:       1\n"
              "passed over: 7 page settings (types 3, 4, 5, 49, 51, 53, 57); 1 record of an unknown type (type 99); "
              "1 embedded data record (type 98, EPS); 1 record whose look is not known (type 42); "
              "1 part outside its object (type 14)\n");
}

TEST(Level2Facts, JsonHoldsTheSameOnOneLine) {
    Bytes file = Picture();
    // The end record is the last four bytes. Without it the facts are still gathered, and the JSON
    // gains its truncated member.
    file.resize(file.size() - 4);  // no end record
    vswpghost::MemorySource source(file);
    vswpgconv::Level2Facts facts;
    vswpgconv::GatherLevel2Facts(source, facts);
    // The quotes in the name check that it is escaped before it goes into the JSON.
    const std::string json = vswpgconv::Level2FactsJson("a \"b\".wpg", facts);
    // The first newline is the last character, so a reader may take the output line by line.
    EXPECT_EQ(json.find('\n'), json.size() - 1);
    // Only pieces are looked for, so members may be added between them without breaking the test.
    // The JSON keeps a kind that does not occur, as in rectangles 0, where the text report leaves
    // it out.
    for (const char *part : {"{\"file\": \"a \\\"b\\\".wpg\", \"level\": 2, \"minorVersion\": 0",
                             "\"frame\": {\"left\": 0, \"top\": 1200, \"right\": 2400, \"bottom\": 0}",
                             "\"units\": {\"x\": 1200, \"y\": 1200}", "\"precision\": 16",
                             "\"objects\": {\"polylines\": 2, \"polycurves\": 1, \"rectangles\": 0, \"ellipses\": 1",
                             "\"bitmaps\": [{\"width\": 3, \"height\": 2, \"colorFormat\": 4, \"bitsPerPixel\": 8",
                             "\"texts\": [\"Café\"]", "\"pages\": 1",
                             "\"pageSettings\": {\"records\": 7, \"types\": [3, 4, 5, 49, 51, 53, 57]}",
                             "\"embeddedData\": {\"records\": 1, \"types\": [98], \"names\": [\"EPS\"]}",
                             "\"truncated\": \"the file ends before the picture does: it has no end record"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

}  // namespace
