// A PDF page's drawing in strips: the strip deflater gives back every strip whole and in order,
// with the same bytes whatever its threads; a page of many strips and a streamed bitmap between
// them is a valid file poppler reads without a complaint, and its bytes do not depend on the
// number of threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/pdf/strip_deflater.h"
#include "convert/sink/job_pool.h"
#include "convert_fixture.h"
#include "png_decode.h"
#include "run_program.h"
#include "wpg_builder.h"

namespace {

using namespace vswpgconv;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

std::string Inflate(const uint8_t *data, size_t n) {
    const wpgtest::Inflated inflated = wpgtest::InflateZlib(data, n);
    EXPECT_TRUE(inflated.whole) << "each strip is one whole zlib stream, and nothing after it";
    return inflated.bytes;
}

// Strips of different sizes (an empty one, one far over the strip size), pushed as fast as the
// deflater takes them and popped in turn.
std::vector<std::vector<uint8_t>> Deflate(const std::vector<std::string> &strips, unsigned threads) {
    StripDeflater deflater(5, threads);
    std::vector<std::vector<uint8_t>> out;
    for (std::string s : strips) {
        while (deflater.full()) {
            out.emplace_back();
            EXPECT_TRUE(deflater.Pop(out.back()));
        }
        EXPECT_TRUE(deflater.Push(s));
        EXPECT_TRUE(s.empty());
    }
    while (!deflater.empty()) {
        out.emplace_back();
        EXPECT_TRUE(deflater.Pop(out.back()));
    }
    return out;
}

TEST(StripDeflater, GivesBackEveryStripInOrderWithTheSameBytesWhateverTheThreads) {
    std::vector<std::string> strips;
    uint32_t state = 7;
    for (int i = 0; i < 40; ++i) {
        const size_t size = i == 3 ? 0 : i == 5 ? StripDeflater::kStripBytes * 3 : 1000 + 7919 * i;
        std::string s;
        for (size_t j = 0; j < size; ++j) {
            state = state * 1664525u + 1013904223u;
            s += static_cast<char>('0' + (state >> 28) % 10);
        }
        strips.push_back(std::move(s));
    }
    const auto one = Deflate(strips, 1);
    ASSERT_EQ(one.size(), strips.size());
    for (size_t i = 0; i < strips.size(); ++i) EXPECT_EQ(Inflate(one[i].data(), one[i].size()), strips[i]) << i;
    for (const unsigned threads : {2u, 3u, 8u}) EXPECT_EQ(Deflate(strips, threads), one) << threads << " threads";
}

// A page far over the strip size: long polylines, then a bitmap whose inline image is too large
// for a strip, then more lines.
Bytes BigPage() {
    WpgBuilder b;
    b.start(4800, 2400);
    auto lines = [&b](int from, int to) {
        for (int k = from; k < to; ++k) {
            Body poly;
            poly.i16(2000);
            for (int i = 0; i < 2000; ++i)
                poly.i16(static_cast<int16_t>(i * 2 + k % 7)).i16(static_cast<int16_t>((i * 37 + k * 61) % 2400));
            b.record(6, poly);
        }
    };
    lines(0, 30);
    constexpr uint16_t kWidth = 1000, kHeight = 400;
    std::vector<Bytes> rows;
    for (uint16_t y = 0; y < kHeight; ++y) {
        Bytes row(kWidth);
        for (uint16_t x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>(x ^ y);
        rows.push_back(row);
    }
    b.bitmap(kWidth, kHeight, 8, wpgtest::RleEncodeLiteral(rows));
    lines(30, 60);
    return b.endOfData().bytes();
}

std::string Pdf(const Bytes &file, unsigned threads) {
    ConvertOptions options;
    options.format = Format::Pdf;
    options.threads = threads;
    options.scale = 3;  // the bitmap's image of output pixels too large for a strip
    return wpgtest::Output(file, options);
}

TEST(PdfStrips, APageOfManyStripsIsValidAndTheSameWhateverTheThreads) {
    const Bytes file = BigPage();
    const std::string pdf = Pdf(file, 1);
    for (const unsigned threads : {2u, 5u}) EXPECT_TRUE(Pdf(file, threads) == pdf) << threads << " threads";

    // Every object where the cross-reference table says it is.
    const size_t xref = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    size_t at = pdf.find('\n', pdf.find('\n', xref + 5) + 1) + 1;  // after the free object's entry
    for (int n = 1; pdf.compare(at, 7, "trailer") != 0; ++n, at += 20) {
        const size_t offset = std::stoul(pdf.substr(at, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
    }

    // The page's contents: several streams, each of its /Length, which together are the drawing.
    const std::smatch contents = [&pdf] {
        std::smatch m;
        static const std::regex kContents("/Contents \\[([0-9 R]+)\\]");
        EXPECT_TRUE(std::regex_search(pdf, m, kContents));
        return m;
    }();
    std::string drawing;
    int streams = 0, direct = 0;
    static const std::regex kRef("([0-9]+) 0 R");
    const std::string refs = contents[1];
    for (std::sregex_iterator r(refs.begin(), refs.end(), kRef), end; r != end; ++r, ++streams) {
        const size_t object = pdf.find("\n" + (*r)[1].str() + " 0 obj\n") + 1;
        const size_t dict = pdf.find("<< /Length ", object);
        size_t length = std::stoul(pdf.substr(dict + 11));
        if (pdf.compare(pdf.find_first_not_of("0123456789", dict + 11), 4, " 0 R") == 0) {
            // A streamed bitmap's length follows it in an object of its own.
            const std::string n = std::to_string(length);
            length = std::stoul(pdf.substr(pdf.find("\n" + n + " 0 obj\n") + n.size() + 8));
        } else {
            ++direct;
        }
        const size_t data = pdf.find("stream\n", dict) + 7;
        ASSERT_EQ(pdf.compare(data + length, 10, "\nendstream"), 0) << (*r)[1];
        drawing += Inflate(reinterpret_cast<const uint8_t *>(pdf.data() + data), length);
    }
    EXPECT_GE(streams, 5);
    EXPECT_EQ(direct, streams - 1) << "the bitmap streamed, the rest strips";
    EXPECT_EQ(drawing.rfind("q ", 0), 0u);
    EXPECT_EQ(drawing.substr(drawing.size() - 2), "Q\n");
    // The bitmap's box of 1152 x 576 output pixels, each pixel of it repeated twice across and down.
    EXPECT_NE(drawing.find("BI /W 2304 /H 1152 "), std::string::npos);

    // And poppler reads and draws it without a word.
    if (::access("/usr/bin/pdftoppm", X_OK) != 0) GTEST_SKIP() << "no pdftoppm (Debian: poppler-utils)";
    const std::string base = ::testing::TempDir() + "pdf_strips_" + std::to_string(::getpid());
    std::ofstream(base + ".pdf", std::ios::binary) << pdf;
    const auto run = wpgtest::RunProgram({"/usr/bin/pdftoppm", "-r", "24", "-png", "-singlefile", base + ".pdf", base});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::remove((base + ".pdf").c_str());
    std::remove((base + ".png").c_str());
}

// A worker that cannot be made (out of memory at the start of a thread) means a thread fewer, never
// an exception in a thread, which would end the program.
TEST(JobPool, AWorkerThatCannotBeMadeIsAThreadFewer) {
    struct Job {
        int value = 0;
        bool done = false;
    };
    int made = 0;
    JobPool<Job> pool(4, [&made]() -> JobPool<Job>::Worker {
        if (++made > 2) throw std::bad_alloc();
        return [](Job &job) { job.value *= 2; };
    });
    EXPECT_EQ(pool.size(), 2u);
    std::vector<Job> jobs(8);
    for (size_t i = 0; i < jobs.size(); ++i) jobs[i].value = static_cast<int>(i);
    for (Job &job : jobs) pool.Push(&job);
    for (size_t i = 0; i < jobs.size(); ++i) {
        pool.Wait(&jobs[i]);
        EXPECT_EQ(jobs[i].value, static_cast<int>(2 * i));
    }
}

}  // namespace
