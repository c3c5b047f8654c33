// SVG output of built pictures, through the converter as users run it, checked by structure: which elements come, with which key
// attributes (flipped coordinates, fills, strokes, transforms), hostile text escaped, a bitmap as
// an embedded PNG whose pixels read back, pages and scale.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "png_decode.h"
#include "convert/convert.h"
#include "convert/svg/svg_writer.h"
#include "convert_fixture.h"
#include "picture_fixture.h"
#include "wpg_builder.h"

namespace {

using namespace vswpgconv;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

struct Element {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;  // character data directly inside, as written
    int parent = -1;   // index of the enclosing element
    std::string attr(const std::string &key) const {
        auto it = attrs.find(key);
        return it == attrs.end() ? std::string() : it->second;
    }
};

// Every '&' must start one of the five entities; '<' never appears in data.
bool CleanData(const std::string &s) {
    static const char *const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') return false;
        if (s[i] != '&') continue;
        bool known = false;
        for (const char *e : kEntities) known = known || s.compare(i, std::strlen(e), e) == 0;
        if (!known) return false;
    }
    return true;
}

// The elements of a document in order, checking that it is well formed for what the writer
// uses: one declaration, elements with quoted attributes, character data, balanced tags.
std::vector<Element> Scan(const std::string &doc) {
    std::vector<Element> out;
    std::vector<size_t> open;
    size_t i = 0;
    if (doc.rfind("<?xml ", 0) == 0) i = doc.find("?>") + 2;
    while (i < doc.size()) {
        if (doc[i] != '<') {
            const size_t next = doc.find('<', i);
            const std::string data = doc.substr(i, next - i);
            EXPECT_TRUE(CleanData(data)) << data;
            if (!open.empty()) out[open.back()].text += data;
            else EXPECT_EQ(data.find_first_not_of(" \n"), std::string::npos) << "text outside the root";
            if (next == std::string::npos) break;
            i = next;
            continue;
        }
        if (doc.compare(i, 2, "</") == 0) {
            const size_t end = doc.find('>', i);
            const std::string name = doc.substr(i + 2, end - i - 2);
            EXPECT_FALSE(open.empty());
            if (open.empty()) return out;
            EXPECT_EQ(out[open.back()].name, name);
            open.pop_back();
            i = end + 1;
            continue;
        }
        Element e;
        size_t j = i + 1;
        while (j < doc.size() && (std::isalnum(static_cast<unsigned char>(doc[j])) || doc[j] == ':')) e.name += doc[j++];
        for (;;) {
            while (j < doc.size() && doc[j] == ' ') ++j;
            if (j >= doc.size()) {
                ADD_FAILURE() << "unterminated tag " << e.name;
                return out;
            }
            if (doc[j] == '/' || doc[j] == '>') break;
            const size_t eq = doc.find('=', j);
            const std::string key = doc.substr(j, eq - j);
            EXPECT_EQ(doc[eq + 1], '"') << key;
            const size_t close = doc.find('"', eq + 2);
            const std::string value = doc.substr(eq + 2, close - eq - 2);
            EXPECT_TRUE(CleanData(value)) << key << "=" << value;
            EXPECT_TRUE(e.attrs.emplace(key, value).second) << "attribute twice: " << key;
            j = close + 1;
        }
        const bool empty = doc[j] == '/';
        e.parent = open.empty() ? -1 : static_cast<int>(open.back());
        out.push_back(e);
        if (!empty) open.push_back(out.size() - 1);
        i = j + (empty ? 2 : 1);
    }
    EXPECT_TRUE(open.empty()) << "unclosed elements";
    return out;
}

std::string Svg(const Bytes &file, size_t page = 0, double scale = 1) {
    return wpgtest::Output(file, Format::Svg, page, scale);
}

std::vector<const Element *> Named(const std::vector<Element> &elements, const std::string &name) {
    std::vector<const Element *> out;
    for (const Element &e : elements)
        if (e.name == name) out.push_back(&e);
    return out;
}

// The characters of a text element: its own, then those of its tspans.
std::string Characters(const std::vector<Element> &elements, const Element &text) {
    std::string out = text.text;
    for (const Element &e : elements)
        if (e.name == "tspan" && &elements[static_cast<size_t>(e.parent)] == &text) out += e.text;
    return out;
}

Body Ellipse(int cx, int cy, int rx, int ry, int rotation, int start, int end, int flags) {
    return Body().i16(cx).i16(cy).i16(rx).i16(ry).i16(rotation).i16(start).i16(end).u16(static_cast<uint32_t>(flags));
}

TEST(SvgWriter, VectorItemsBecomeElementsWithFlippedCoordinates) {
    WpgBuilder b;
    b.start(2400, 1200).colorMap(0, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
    b.record(2, Body().u8(1).u8(1).u16(24));   // solid red pen, 24 units
    b.record(1, Body().u8(1).u8(2));           // solid green brush
    b.line(100, 200, 300, 400);
    b.record(7, Body().i16(100).i16(100).i16(200).i16(50));
    b.record(8, Body().i16(3).i16(0).i16(0).i16(100).i16(0).i16(0).i16(100));
    b.record(1, Body().u8(21).u8(3));          // hatched: cross, blue
    b.record(9, Ellipse(1000, 600, 300, 200, 30, 0, 360, 0));
    b.record(2, Body().u8(0).u8(1).u16(0));    // no line
    b.record(1, Body().u8(0).u8(2));           // hollow
    b.record(9, Ellipse(500, 500, 100, 100, 0, 0, 90, 0));   // open arc
    b.record(2, Body().u8(3).u8(1).u16(0));    // dots, hairline
    b.record(9, Ellipse(500, 500, 100, 100, 0, 0, 90, 1));   // pie
    b.record(6, Body().i16(2).i16(0).i16(0).i16(10).i16(10));
    b.record(13, Body().i16(60).i16(120).fill(10, 0).u16(3408).u8(0).u8(1).u8(1).u8(3).i16(90));
    b.record(12, Body().i16(2).i16(50).i16(60).text("Hi"));
    b.endOfData();
    const std::vector<Element> doc = Scan(Svg(b.bytes()));

    // User units are output pixels: 0.08 a WPG unit here (96 pixels an inch, 1200 units).
    ASSERT_FALSE(doc.empty());
    const Element &svg = doc[0];
    EXPECT_EQ(svg.name, "svg");
    EXPECT_EQ(svg.attr("viewBox"), "0 0 192 96");
    EXPECT_EQ(svg.attr("width"), "192");  // 2 inches at 96 pixels
    EXPECT_EQ(svg.attr("height"), "96");
    EXPECT_EQ(doc[1].name, "rect");
    EXPECT_EQ(doc[1].attr("fill"), "#ffffff") << "the background";

    std::vector<std::string> drawn;  // what the root holds after the background, defs aside
    for (size_t i = 2; i < doc.size(); ++i)
        if (doc[i].parent == 0 && doc[i].name != "defs") drawn.push_back(doc[i].name);
    // The rotated ellipse is a path of its turned outline; polygons and polylines are paths of
    // relative steps.
    EXPECT_EQ(drawn, (std::vector<std::string>{"line", "rect", "path", "path", "path", "path", "path", "text"}));

    // A pen of 24 units is 2 pixels (1.92 rounded): an even width, vertices on pixel edges.
    const Element &line = *Named(doc, "line")[0];
    EXPECT_EQ(line.attr("x1"), "8");
    EXPECT_EQ(line.attr("y1"), "80");  // (1200 - 200) x 0.08
    EXPECT_EQ(line.attr("y2"), "64");
    EXPECT_EQ(line.attr("stroke"), "#ff0000");
    EXPECT_EQ(line.attr("stroke-width"), "2");

    const Element &rect = *Named(doc, "rect")[1];
    EXPECT_EQ(rect.attr("x"), "8");
    EXPECT_EQ(rect.attr("y"), "84");  // the top edge, y 150, flipped
    EXPECT_EQ(rect.attr("width"), "16");
    EXPECT_EQ(rect.attr("height"), "4");
    EXPECT_EQ(rect.attr("fill"), "#00ff00");

    EXPECT_EQ(Named(doc, "path")[0]->attr("d"), "M0 96l8 0-8-8Z") << "the polygon: 0,96 8,96 0,88";

    const std::vector<const Element *> paths = Named(doc, "path");
    const Element *ellipse = nullptr;
    for (const Element *path : paths)
        if (path->parent == 0 && path->attr("fill").rfind("url(#", 0) == 0) ellipse = path;
    ASSERT_NE(ellipse, nullptr) << "the hatched ellipse";
    EXPECT_EQ(ellipse->attr("transform"), "") << "turned in its coordinates";
    const std::string fill = ellipse->attr("fill");
    const std::string id = fill.substr(5, fill.size() - 6);
    const Element *pattern = nullptr;
    for (const Element *candidate : Named(doc, "pattern"))
        if (candidate->attr("id") == id) pattern = candidate;
    ASSERT_NE(pattern, nullptr) << "pattern " << id << " is defined";
    // 100 units, 8 pixels, from the frame's corner.
    EXPECT_EQ(pattern->attr("width"), "8");
    EXPECT_EQ(pattern->attr("x"), "0");

    ASSERT_GE(paths.size(), 3u);
    const Element &arc = *paths[paths.size() - 3];
    EXPECT_EQ(arc.attr("fill"), "none");
    EXPECT_EQ(arc.attr("stroke"), "none");
    EXPECT_EQ(arc.attr("d").rfind("M48 56c", 0), 0u) << arc.attr("d");
    const Element &pie = *paths[paths.size() - 2];
    EXPECT_EQ(pie.attr("d").rfind("M40 56l8 0c", 0), 0u) << pie.attr("d");
    EXPECT_EQ(pie.attr("d").back(), 'Z');
    EXPECT_EQ(pie.attr("fill"), "none") << "the hollow brush";
    EXPECT_EQ(pie.attr("stroke-width"), "1.01") << "a hairline is one pixel, said just past one for Chromium";
    EXPECT_EQ(pie.attr("vector-effect"), "");
    EXPECT_EQ(pie.attr("stroke-dasharray"), "1 2") << "dots of the hairline's pixel";

    const std::vector<const Element *> texts = Named(doc, "text");
    ASSERT_EQ(texts.size(), 1u);
    const Element &text = *texts[0];
    EXPECT_EQ(text.attr("font-size"), "9.6");
    EXPECT_EQ(text.attr("font-weight"), "bold");
    EXPECT_EQ(text.attr("font-family").rfind("'DejaVu ", 0), 0u) << text.attr("font-family");
    EXPECT_EQ(text.attr("fill"), "#0000ff");
    EXPECT_EQ(text.attr("y"), "0") << "on the baseline";
    // The anchor (50, 60) on a whole pixel, turned a quarter.
    EXPECT_EQ(text.attr("transform"), "translate(4 91) rotate(-90)");
    EXPECT_EQ(text.attr("x"), "-6");
    EXPECT_EQ(Characters(doc, text), "Hi");
}

// librsvg takes one x a chunk: every character that draws starts one at its origin, the first in
// the text element, and the spaces, which draw nothing, go with the character before them.
TEST(SvgWriter, TextChunksStartAtEveryCharacterThatDraws) {
    WpgBuilder b;
    b.start(1200, 1200).record(12, Body().i16(6).i16(0).i16(600).text("  ab c"));
    const std::vector<Element> doc = Scan(Svg(b.endOfData().bytes()));
    const std::vector<const Element *> texts = Named(doc, "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "  ");
    EXPECT_EQ(texts[0]->attr("x"), "0");
    std::vector<std::string> chunks;
    for (const Element *span : Named(doc, "tspan")) chunks.push_back(span->attr("x") + ":" + span->text);
    // The origins in whole pixels from the anchor, the two spaces before "a" included.
    EXPECT_EQ(chunks, (std::vector<std::string>{"10:a", "20:b ", "35:c"}));
}

// Each character at its origin in whole pixels from the anchor, and the baseline of
// top and bottom alignment from the face's ascent and descent.
TEST(SvgWriter, TextAlignmentPlacesOriginsAndBaseline) {
    struct Case {
        uint8_t horizontal, vertical;
        const char *firstX, *y;
    };
    // 'x' of DejaVu Sans Bold (the weight of this text record) at 48 pixels advances 30.96
    // pixels, 31 rounded; its half, 15.5, rounds to 16.
    const Case cases[] = {
        {0, 4, "0", "45"},     // left, top: 0.928 em below
        {1, 0, "-16", "-11"},  // centre, bottom: 0.236 em above
        {2, 1, "-31", "0"},    // right, baseline
    };
    for (const Case &c : cases) {
        WpgBuilder b;
        b.start(1200, 1200);
        b.record(13, Body().i16(0).i16(600).fill(10, 0).u16(0).u8(0).u8(c.horizontal).u8(c.vertical).u8(0).i16(0));
        b.record(12, Body().i16(1).i16(600).i16(600).text("x"));
        const std::vector<Element> doc = Scan(Svg(b.endOfData().bytes()));
        const std::vector<const Element *> texts = Named(doc, "text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->attr("transform"), "translate(48 48)");
        EXPECT_EQ(texts[0]->attr("y"), c.y) << int{c.horizontal};
        EXPECT_EQ(texts[0]->attr("x"), c.firstX) << int{c.horizontal};
        EXPECT_EQ(texts[0]->attr("text-anchor"), "") << "no renderer's own alignment";
    }
}

TEST(SvgWriter, HostileTextIsEscapedAndControlsDropped) {
    const std::string hostile = std::string("<script>&\"'", 11) + "\x01\n\x7f\x85\xe9" + "]]></svg>";
    WpgBuilder b;
    b.start(100, 100).record(12, Body().i16(static_cast<int16_t>(hostile.size())).i16(1).i16(2).text(hostile));
    const std::string doc = Svg(b.endOfData().bytes());
    const std::vector<Element> elements = Scan(doc);
    const std::vector<const Element *> texts = Named(elements, "text");
    ASSERT_EQ(texts.size(), 1u) << doc;
    EXPECT_EQ(Characters(elements, *texts[0]), "&lt;script&gt;&amp;&quot;&apos;\xc3\xa9]]&gt;&lt;/svg&gt;");
    EXPECT_EQ(doc.find("<script"), std::string::npos);

    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"a&b", "a&amp;b"}, {"<>", "&lt;&gt;"}, {"\"'", "&quot;&apos;"}, {std::string("x\0y\t\r\n\x1f\x7f", 9), "xy"},
        {"\xc3\xa9", "\xc3\xa9"},
    };
    for (const Case &c : cases) EXPECT_EQ(XmlEscape(c.in), c.out);
}

TEST(SvgWriter, BitmapIsOneImageWhosePngReadsBack) {
    // 3 x 2, eight bits: indices 1, 2, 3 and 3, 2, 1 into a colour map.
    const std::vector<Element> doc = Scan(
        Svg(wpgtest::BitmapFile(3, 2, 8, {{1, 2, 3}, {3, 2, 1}}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}), 0, 4));
    ASSERT_EQ(doc.size(), 2u);
    // Resampled to the output's pixels, shown 1:1: renderers smooth the images they scale.
    EXPECT_EQ(doc[0].attr("viewBox"), "0 0 12 8");
    EXPECT_EQ(doc[0].attr("width"), "12");
    EXPECT_EQ(doc[1].name, "image");
    EXPECT_EQ(doc[1].attr("width"), "12");
    EXPECT_EQ(doc[1].attr("height"), "8");
    const std::string href = doc[1].attr("xlink:href");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(href.rfind(prefix, 0), 0u);
    const std::string png = wpgtest::DecodeBase64(href.substr(prefix.size()));
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
#if VSWPG_HAVE_CAIRO
    const wpgtest::Image image = wpgtest::ReadPng(png);
    ASSERT_EQ(image.width, 12);
    ASSERT_EQ(image.height, 8);
    const uint32_t expected[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(image.at(x, y), expected[y / 4][x / 4]) << x << "," << y;
#endif
}

TEST(SvgWriter, PagesAndScale) {
    WpgBuilder b;
    b.start(1200, 1200).line(0, 0, 1, 1).end().line(0, 0, 2, 2).line(0, 0, 3, 3).endOfData();
    const std::vector<Element> doc = Scan(Svg(b.bytes(), 2, 0.5));
    EXPECT_EQ(doc[0].attr("width"), "48");
    EXPECT_EQ(Named(doc, "line").size(), 2u);
    EXPECT_EQ(Named(Scan(Svg(b.bytes())), "line").size(), 1u) << "the first page by default";

    const wpgtest::Converted missing = wpgtest::ConvertBytes(b.bytes(), Format::Svg, 3);
    EXPECT_FALSE(missing.result.written());
    EXPECT_EQ(missing.result.message, "page 3 does not exist (the picture has 2 pages)");
}

}  // namespace
