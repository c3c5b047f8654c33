// The parts of the batch that the command line cannot show well: a report line read back, the
// progress line's layout at its edges, and the words for K/N.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/batch/progress_bar.h"
#include "convert/batch/report_file.h"
#include "convert/batch/shard.h"

namespace {

// A line of the report reads back as the record it was written from: names byte for byte (through
// their hex), the reason as its text, where a byte that is not UTF-8 is U+FFFD.
TEST(BatchReport, ALineReadsBackAsItsRecord) {
    vswpgbatch::FileRecord record;
    record.input = "in/q\"\n\xff.wpg";
    record.output = "out/q\"\n\xff.svg";
    record.status = vswpgbatch::Status::Partial;
    record.reason = "the file ends before the picture does: \\ and \xfe";
    record.seconds = 1.5;
    const std::string line = vswpgbatch::ReportLine(record);
    vswpgbatch::FileRecord back;
    ASSERT_TRUE(vswpgbatch::ReadReportLine(line, back)) << line;
    EXPECT_EQ(back.input, record.input);
    EXPECT_EQ(back.output, record.output);
    EXPECT_EQ(back.status, record.status);
    EXPECT_EQ(back.reason, "the file ends before the picture does: \\ and \xef\xbf\xbd");
    for (const std::string &bad : std::vector<std::string>{
             "", "{}", line.substr(0, 30), "{\"input\":\"a\",\"output\":\"b\",\"status\":\"odd\",\"reason\":\"\"}"})
        EXPECT_FALSE(vswpgbatch::ReadReportLine(bad, back)) << bad;
}

TEST(BatchProgress, TheLineFitsItsTerminalAndItsCounts) {
    const auto bar = [](const std::string &line) { return line.substr(1, line.find(']') - 1); };
    for (size_t columns : {60, 80, 200}) {
        const std::string half = vswpgbatch::ProgressLine(50, 100, 3, 12.5, columns);
        SCOPED_TRACE(half);
        EXPECT_LE(half.size(), columns);
        const std::string b = bar(half);
        EXPECT_GE(b.size(), 10u);
        EXPECT_LE(b.size(), 40u);
        EXPECT_EQ(b, std::string(b.size() / 2, '#') + std::string(b.size() - b.size() / 2, '.'));
        EXPECT_NE(half.find("] 50/100 files, 3 failed, 12.5 files/s, 0:04 left"), std::string::npos);
    }
    // Nothing to do is all done; a narrow terminal keeps the counts whole and the bar at its least.
    EXPECT_EQ(bar(vswpgbatch::ProgressLine(0, 0, 0, 0, 80)).find('.'), std::string::npos);
    EXPECT_NE(vswpgbatch::ProgressLine(0, 0, 0, 0, 80).find("0/0 files, 0 failed, 0.0 files/s, --:-- left"), std::string::npos);
    EXPECT_EQ(vswpgbatch::ProgressLine(1, 3, 0, 0.5, 20).rfind("[###.......] 1/3 files, 0 failed, 0.5 files/s, 0:04 left", 0), 0u);
    EXPECT_NE(vswpgbatch::ProgressLine(0, 100000, 0, 1, 200).find("27:46:40 left"), std::string::npos);
}

TEST(BatchShard, TakesKOverNWithKBelowN) {
    const struct {
        const char *text;
        bool ok;
        size_t index, count;
    } cases[] = {
        {"0/1", true, 0, 1},   {"2/3", true, 2, 3},  {"999999/1000000", true, 999999, 1000000},
        {"3/3", false, 0, 0},  {"0/0", false, 0, 0}, {"1", false, 0, 0},
        {"/2", false, 0, 0},   {"1/", false, 0, 0},  {"-1/2", false, 0, 0},
        {"1/2/3", false, 0, 0}, {" 1/2", false, 0, 0}, {"0/1000001", false, 0, 0},
        {"18446744073709551617/2", false, 0, 0},
    };
    for (const auto &c : cases) {
        vswpgbatch::Shard shard;
        std::string error;
        EXPECT_EQ(vswpgbatch::ParseShard(c.text, shard, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(shard.index, c.index);
            EXPECT_EQ(shard.count, c.count);
        } else {
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

}  // namespace
