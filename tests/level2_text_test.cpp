// Level-2 text: the word-processor text stream of Text_Data (characters, accented ones of the
// low table and of the character sets, functions passed over) and the text item a Text_Line makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/level2/level2.h"
#include "convert/level2/wp_text.h"
#include "level2_recorder.h"
#include "wpg2_builder.h"

namespace {

using namespace wpg2test;
using vswpgconv::level2::DecodeWpText;
using vswpgconv::level2::Utf8;

// A variable-length function of the kind that selects a font: code, subcode, size, a name in
// UTF-16, then the size and the code again.
Bytes FontFunction(const std::u16string &name) {
    const size_t size = 4 + 2 * name.size() + 3;
    Bytes f = {0xD4, 0x1B, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
    for (const char16_t c : name) {
        f.push_back(static_cast<uint8_t>(c));
        f.push_back(static_cast<uint8_t>(c >> 8));
    }
    f.push_back(static_cast<uint8_t>(size));
    f.push_back(static_cast<uint8_t>(size >> 8));
    f.push_back(0xD4);
    return f;
}

std::string Decoded(const Bytes &stream) {
    const auto t = DecodeWpText(stream.data(), stream.size());
    return Utf8(t.characters);
}

TEST(Level2Text, TheTextStreamGivesItsCharacters) {
    struct Case {
        Bytes stream;
        const char *utf8;
    };
    const Case cases[] = {
        {Concat({FontFunction(u"Helve-WP"), WpText("City.gif")}), "City.gif"},
        {WpText("two words"), "two words"},
        {{0x43, 0x01, 0x66, 0x0F, 0x20}, "Cåfé\u00df"},  // the low table: å, é, ß
        {Concat({WpText("Se"), WpCharacter(1, 48), WpText("or")}), "SeÍor"},
        {Concat({WpCharacter(1, 57), WpCharacter(4, 28), WpCharacter(4, 6)}), "ñ’§"},
        {Concat({WpText("a"), WpCharacter(1, 250), WpCharacter(9, 3), WpText("b")}), "ab"},  // unmapped: left out
        {{0x61, 0xF2, 0x0C, 0xF2, 0x62, 0xCC, 0x00, 0x63}, "abc"},  // attribute on, a line end, a zero
        {Concat({WpText("ok"), Bytes{0xD4, 0x00, 0x40, 0x00}}), "ok"},  // a function past the end
        {Concat({WpText("ok"), Bytes{0xF0, 0x01}}), "ok"},
    };
    for (const Case &c : cases) EXPECT_EQ(Decoded(c.stream), c.utf8);
    EXPECT_TRUE(DecodeWpText(cases[7].stream.data(), cases[7].stream.size()).damaged);
    EXPECT_EQ(DecodeWpText(cases[5].stream.data(), cases[5].stream.size()).unmapped, 2u);
}

TEST(Level2Text, ItemsCarryLatinOneAndPlainLookAlikes) {
    EXPECT_EQ(vswpgconv::level2::Latin1(U"Café ’q’ – ő"), "Caf\xE9 'q' - ?");
}

TEST(Level2Text, ATextLineIsAnItemAtItsPointInTheBrushColour) {
    Wpg2Builder b;
    b.start(0, 0, 3000, 1500, false);
    b.brushColour({10, 20, 30});
    b.textLine(Head::Plain(0, 0), {300, 900});
    b.textData(Concat({FontFunction(u"Helve-WP"), WpText("Caf"), Bytes{0x0F}}));
    // Turned by 90 degrees and moved: the point (100, 0) lands on (1000, 100).
    b.group(Head::WithMatrix(0, 0, 1, -1, 0, 1000, 0), 0, 0, 100, 100, 2);
    b.textLine(Head::Plain(0, 0), {100, 0});
    b.textData(WpText("up"));
    struct Texts : vswpgconv::Level2Listener {
        std::vector<std::string> heard;
        void OnText(const std::string &utf8) override { heard.push_back(utf8); }
    } texts;
    vswpgconv::Level2Options options;
    options.listener = &texts;
    const Read2 r = ReadBytes(b.end().bytes(), options);
    ASSERT_EQ(r.result.end, vswpgconv::Level2End::Ended) << r.result.error;
    ASSERT_EQ(r.sink.texts.size(), 2u);
    const RecordedText &t = r.sink.texts[0];
    EXPECT_EQ(t.item.kind, vswpgconv::ItemKind::Text);
    EXPECT_EQ(t.item.x1, 300);
    EXPECT_EQ(t.item.y1, 900);
    EXPECT_EQ(t.item.alignment, 24);  // the left end of the baseline
    EXPECT_EQ(t.text, "Caf\xE9");
    EXPECT_EQ(t.attributes.font.height, 200);
    EXPECT_EQ(t.attributes.font.angle, 0);
    EXPECT_EQ(t.attributes.textColor, 10u | 20u << 8 | 30u << 16);
    const RecordedText &u = r.sink.texts[1];
    EXPECT_EQ(u.item.x1, 1000);
    EXPECT_EQ(u.item.y1, 100);
    EXPECT_EQ(u.attributes.font.angle, 900);
    EXPECT_EQ(texts.heard, (std::vector<std::string>{"Café", "up"}));
}

}  // namespace
