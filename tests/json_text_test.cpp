// JSON text of file names, as info --json and the batch report write it: always valid JSON, and a
// name that is not UTF-8 still told apart, by its bytes in hex beside its text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "files.h"
#include "host/json_text.h"
#include "run_program.h"
#include "wpg_builder.h"

namespace {

using nlohmann::json;
using vswpghost::JsonName;
using vswpghost::JsonString;

TEST(JsonText, EscapesWhatJsonMustAndReplacesWhatIsNotUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain/a.wpg", "\"plain/a.wpg\""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {std::string("\n\r\t\x01\x1f\x7f", 6), "\"\\n\\r\\t\\u0001\\u001f\\u007f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},  // 2, 3, 4 bytes
        {"\xff", "\"\xef\xbf\xbd\""},
        {"\xc0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                 // overlong NUL
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // a surrogate
        {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // above U+10FFFF
        {"a\xe2\x82", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},               // cut short at the end
        {"\xe2\x82z", "\"\xef\xbf\xbd\xef\xbf\xbdz\""},               // cut short by a plain byte
    };
    for (const auto &c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(JsonText, ANameThatIsNotUtf8GoesInHexBesideItsText) {
    EXPECT_EQ(JsonName("file", "fileHex", "a/b.wpg"), "\"file\":\"a/b.wpg\"");
    EXPECT_EQ(JsonName("file", "fileHex", "caf\xc3\xa9", ": "), "\"file\": \"caf\xc3\xa9\"");
    EXPECT_EQ(JsonName("file", "fileHex", "caf\xe9", ": "),
              "\"file\": \"caf\xef\xbf\xbd\", \"fileHex\": \"636166e9\"");
    // Two names that differ only in bytes that are not UTF-8 read alike as text, but not in hex.
    EXPECT_NE(JsonName("n", "h", "\xe9"), JsonName("n", "h", "\xe8"));
    EXPECT_EQ(json::parse("{" + JsonName("n", "h", std::string("\xff\n\0", 3)) + "}")["h"], "ff0a00");
}

// What JsonString and JsonName write reads back: a string as its text (U+FFFD where a byte was not
// UTF-8), a name as its very bytes, through its hex; with what JSON allows beside our own escapes,
// and refusals of what is no string of ours.
TEST(JsonText, WhatIsWrittenReadsBack) {
    for (const std::string &text : {std::string("plain"), std::string("q\"b\\s\n\r\t\x01\x7f"),
                                    std::string("nul\0x", 5), std::string("\xc3\xa9\xf0\x9f\x98\x80")}) {
        const std::string json = JsonString(text);
        size_t at = 0;
        std::string back;
        EXPECT_TRUE(vswpghost::ReadJsonString(json, at, back)) << json;
        EXPECT_EQ(back, text);
        EXPECT_EQ(at, json.size());
    }
    size_t at = 0;
    std::string text;
    EXPECT_TRUE(vswpghost::ReadJsonString("\"\\/\\b\\f\\u00e9\\u20ac\"", at, text));
    EXPECT_EQ(text, "/\b\f\xc3\xa9\xe2\x82\xac");
    for (const std::string bad : {"\"open", "\"\\x41\"", "\"\\u12\"", "\"\\ud800\"", "plain", ""}) {
        at = 0;
        EXPECT_FALSE(vswpghost::ReadJsonString(bad, at, text)) << bad;
    }

    // Two names alike as text stay two, and each is its bytes again; what follows is left.
    for (const std::string &name : {std::string("bad\xfe.wpg"), std::string("bad\xff.wpg"),
                                    std::string("bad\xef\xbf\xbd.wpg"), std::string("a/b.wpg")}) {
        const std::string json = JsonName("input", "input_hex", name) + ",\"next\":1";
        at = 0;
        std::string back;
        EXPECT_TRUE(vswpghost::ReadJsonName(json, at, "input", "input_hex", back)) << json;
        EXPECT_EQ(back, name);
        EXPECT_EQ(json.substr(at), ",\"next\":1");
    }
    for (const std::string bad : {"\"output\":\"a\"", "\"input\":\"\xef\xbf\xbd\",\"input_hex\":\"f\"",
                                  "\"input\":\"\xef\xbf\xbd\",\"input_hex\":\"zz\""}) {
        at = 0;
        EXPECT_FALSE(vswpghost::ReadJsonName(bad, at, "input", "input_hex", text)) << bad;
    }
}

// The name's bytes from the hex of its member.
std::string FromHex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(JsonText, InfoAndTheReportOfANameThatIsNotUtf8AreJson) {
    if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
    wpgtest::TempFolder dir("vswpg-json");
    const wpgtest::Bytes picture = wpgtest::WpgBuilder().start(100, 50).line(1, 2, 3, 4).end().endOfData().bytes();
    const std::string name = dir.Write("caf\xe9.wpg", picture);

    const wpgtest::ProgramResult info = wpgtest::RunProgram({VSWPG_WPGCONV, "info", "--json", name});
    ASSERT_EQ(info.status, 0) << info.err;
    const json facts = json::parse(info.out);  // throws, failing the test, on text that is not JSON
    EXPECT_EQ(facts["file"], dir.Path("caf\xef\xbf\xbd.wpg"));
    EXPECT_EQ(FromHex(facts["fileHex"]), name);

    const wpgtest::ProgramResult batch = wpgtest::RunProgram(
        {VSWPG_WPGCONV, "convert", "-o", dir.Path("out"), "--report", dir.Path("r.jsonl"), name});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const json line = json::parse(wpgtest::Slurp(dir.Path("r.jsonl")));
    EXPECT_EQ(FromHex(line["input_hex"]), name);
    EXPECT_EQ(FromHex(line["output_hex"]), dir.Path("out/caf\xe9.svg"));
    EXPECT_EQ(line["status"], "ok");
}

}  // namespace
