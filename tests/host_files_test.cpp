// The host's file objects: the memory BlockFile with its faults, the disk BlockFile, and the two
// open modes as the filter's VwBlockOpen drives them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "files.h"
#include "host/disk_file.h"
#include "host/memory_file.h"
#include "host/trace_recorder.h"
#include "reader/palette.h"
#include "vswpg/vswpg.h"
#include "wpg_builder.h"

namespace {

using vswpghost::BlockFilePtr;
using vswpghost::MemoryFaults;
using vswpghost::MemoryFile;

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
    return v;
}

int32_t Read(BlockFile *f, std::vector<uint8_t> &into, uint32_t count, uint32_t *got) {
    into.assign(count, 0xEE);
    return f->read(f, into.data(), count, got);
}

uint32_t Tell(BlockFile *f) {
    uint32_t at = 0xDEADBEEF;
    EXPECT_EQ(f->tell(f, &at), 0);
    return at;
}

// The behaviour both file objects share: reads move the position, seeks from the start take any
// unsigned offset (past the end included, where a read gives 0 bytes), seeks from the end take a
// signed step but never go before the start.
void ExpectPlainFile(BlockFile *f, size_t size) {
    std::vector<uint8_t> buf;
    uint32_t got = 99;
    ASSERT_EQ(Read(f, buf, 4, &got), 0);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(buf[3], 3);
    EXPECT_EQ(Tell(f), 4u);

    ASSERT_EQ(f->seek(f, 2, 0), 0);
    EXPECT_EQ(Tell(f), size);
    ASSERT_EQ(f->seek(f, 2, static_cast<uint32_t>(-2)), 0);
    ASSERT_EQ(Read(f, buf, 10, &got), 0);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[0], static_cast<uint8_t>(size - 2));
    EXPECT_NE(f->seek(f, 2, static_cast<uint32_t>(-static_cast<int32_t>(size) - 1)), 0);

    ASSERT_EQ(f->seek(f, 0, 0xFFFFFFF0u), 0);  // far past the end: allowed
    EXPECT_EQ(Tell(f), 0xFFFFFFF0u);
    ASSERT_EQ(Read(f, buf, 16, &got), 0);
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(f->seek(f, 0, 100), 0);
    ASSERT_EQ(Read(f, buf, 65535, &got), 0);
    EXPECT_EQ(got, size - 100);
    EXPECT_EQ(buf[0], 100);
}

TEST(MemoryFile, ReadsSeeksAndTells) {
    MemoryFile file(Counting(5000));
    ExpectPlainFile(file.block(), 5000);
    EXPECT_NE(file.block()->seek(file.block(), 1, 0), 0);  // only origins 0 and 2
}

TEST(MemoryFile, InjectedFaults) {
    struct Case {
        const char *what;
        MemoryFaults faults;
    };
    const Case cases[] = {
        {"read fails from the 3rd call", {3, 0, 0, 0}},
        {"seek fails from the 2nd call", {0, 2, 0, 0}},
        {"tell fails from the 1st call", {0, 0, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile file(Counting(100), c.faults);
        BlockFile *f = file.block();
        std::vector<uint8_t> buf(8);
        uint32_t got = 0;
        uint32_t at = 0;
        for (uint32_t call = 1; call <= 4; ++call) {
            const bool readFails = c.faults.failReadFrom != 0 && call >= c.faults.failReadFrom;
            got = 77;
            EXPECT_EQ(f->read(f, buf.data(), 8, &got) != 0, readFails) << "read " << call;
            if (readFails) {
                EXPECT_EQ(got, 0u);
            }
            const bool seekFails = c.faults.failSeekFrom != 0 && call >= c.faults.failSeekFrom;
            EXPECT_EQ(f->seek(f, 0, 0) != 0, seekFails) << "seek " << call;
            const bool tellFails = c.faults.failTellFrom != 0 && call >= c.faults.failTellFrom;
            EXPECT_EQ(f->tell(f, &at) != 0, tellFails) << "tell " << call;
        }
        EXPECT_EQ(file.readCalls(), 4u);
    }
}

TEST(MemoryFile, ShortReadsGiveAtMostKBytes) {
    MemoryFile file(Counting(10), MemoryFaults{0, 0, 0, 3});
    BlockFile *f = file.block();
    std::vector<uint8_t> all;
    std::vector<uint8_t> buf;
    uint32_t got = 0;
    do {
        ASSERT_EQ(Read(f, buf, 100, &got), 0);
        EXPECT_LE(got, 3u);
        all.insert(all.end(), buf.begin(), buf.begin() + got);
    } while (got != 0);
    EXPECT_EQ(all, Counting(10));

    // The filter's character buffer takes what one read gives.
    CharFile *c = VwBlockToChar(f);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(VwCharSeek(c, 0, 0), 0);
    EXPECT_EQ(vxfilbuf(c), 0);
    EXPECT_EQ(c->validBytes, 3u);
    EXPECT_EQ(VwCharToBlock(c), f);
}

TEST(MemoryFile, OpensByNameFromItsDirectories) {
    auto beside = std::make_shared<vswpghost::MemoryDirectory>();
    (*beside)["other.wpg"] = {1, 2, 3};
    MemoryFile file(Counting(4), {}, beside);
    BlockFile *f = file.block();

    // Mode 1 has only the process-wide table; mode 9 finds the base name beside the file.
    const intptr_t viaRecord = VwBlockOpen(f, "C:\\pictures\\other.wpg", 0);
    ASSERT_NE(viaRecord, -1);
    auto *opened = reinterpret_cast<BlockFile *>(viaRecord);
    std::vector<uint8_t> buf;
    uint32_t got = 0;
    ASSERT_EQ(Read(opened, buf, 8, &got), 0);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(VwBlockClose(opened), 0);  // frees the copy (ASan checks)

    auto global = std::make_shared<vswpghost::MemoryDirectory>();
    (*global)["C:\\pictures\\only-global.wpg"] = {9};
    MemoryFile::SetGlobalDirectory(global);
    const intptr_t viaName = VwBlockOpen(f, "C:\\pictures\\only-global.wpg", 0);
    MemoryFile::SetGlobalDirectory(nullptr);
    ASSERT_NE(viaName, -1);
    VwBlockClose(reinterpret_cast<BlockFile *>(viaName));

    EXPECT_EQ(VwBlockOpen(f, "C:\\pictures\\missing.wpg", 0), -1);
}

// A temporary folder, removed with its files at the end.
class TempFolder : public wpgtest::TempFolder {
public:
    TempFolder() : wpgtest::TempFolder("vswpg-host") {}
};

TEST(DiskFile, ReadsSeeksAndTells) {
    TempFolder dir;
    BlockFilePtr f(vswpghost::OpenDiskFile(dir.Write("a.bin", Counting(5000))));
    ASSERT_NE(f, nullptr);
    ExpectPlainFile(f.get(), 5000);
    EXPECT_STREQ(vswpghost::DiskFilePath(f.get()), (dir.path() + "/a.bin").c_str());
}

TEST(DiskFile, OpenFailuresGiveTheSystemReason) {
    TempFolder dir;
    int error = 0;
    EXPECT_EQ(vswpghost::OpenDiskFile(dir.path() + "/missing", &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(vswpghost::OpenDiskFile(dir.path(), &error), nullptr);
    EXPECT_EQ(error, EISDIR);
}

// VwBlockOpen tries the whole name first (mode 1), then the base name beside the file it is called
// on (mode 9). The base name record holds 255 characters and the NUL, no more.
TEST(DiskFile, BlockOpenByNameThenBesideTheFile) {
    TempFolder dir;
    const std::string picture = dir.Write("picture.wpg", Counting(10));
    const std::string other = dir.Write("other.wpg", {7, 8, 9});
    const std::string longest(255, 'n');
    dir.Write(longest, {42});
    BlockFilePtr f(vswpghost::OpenDiskFile(picture));
    ASSERT_NE(f, nullptr);

    struct Case {
        std::string name;
        int firstByte;  // -1: the open is refused
    };
    const Case cases[] = {
        {other, 7},                                   // mode 1, the whole name
        {"D:\\elsewhere\\other.wpg", 7},              // mode 9, after the last backslash
        {"Z:other.wpg", 7},                           // mode 9, after the colon
        {"X:\\" + longest, 42},                       // the longest base name that fits
        {"X:\\" + std::string(256, 'n'), -1},         // one more character is refused
        {"X:\\missing.wpg", -1},
        {"X:\\dir\\", -1},                            // empty base name
        {"", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        const intptr_t opened = VwBlockOpen(f.get(), c.name.c_str(), 0);
        if (c.firstByte < 0) {
            EXPECT_EQ(opened, -1);
            continue;
        }
        ASSERT_NE(opened, -1);
        BlockFilePtr o(reinterpret_cast<BlockFile *>(opened));
        uint8_t byte = 0;
        int16_t got = 0;
        ASSERT_EQ(VwBlockRead(o.get(), &byte, 1, &got), 0);
        EXPECT_EQ(got, 1);
        EXPECT_EQ(byte, c.firstByte);
    }

    // The character level opens the same way and frees both objects on close.
    CharFile *c = VwBlockToChar(f.get());
    ASSERT_NE(c, nullptr);
    const intptr_t opened = VwCharBlockOpen(c, "D:\\x\\other.wpg", 1);
    ASSERT_NE(opened, -1);
    auto *oc = reinterpret_cast<CharFile *>(opened);
    EXPECT_EQ(vxfilbuf(oc), 7);
    EXPECT_EQ(VwCharBlockClose(oc), 0);
    VwCharToBlock(c);
}

// Whatever the host's file does (fails, gives bytes one at a time), the filter ends the picture.
class FaultySource : public vswpghost::FileSource {
public:
    FaultySource(const std::vector<uint8_t> &bytes, MemoryFaults faults) : bytes_(bytes), faults_(faults) {}
    BlockFile *Open() override { return (new MemoryFile(bytes_, faults_))->block(); }
    void Release(BlockFile *file) override { delete MemoryFile::From(file); }

private:
    const std::vector<uint8_t> &bytes_;
    MemoryFaults faults_;
};

TEST(FaultyFile, EveryTraceEnds) {
    wpgtest::WpgBuilder b;
    b.start(100, 50).line(1, 2, 3, 4).end().endOfData();
    const std::vector<uint8_t> &bytes = b.bytes();
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    const MemoryFaults faults[] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 0, 0},
                                   {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 7}};
    for (const MemoryFaults &f : faults) {
        for (auto mode : {vswpghost::HostMode::Default, vswpghost::HostMode::Resume}) {
            FaultySource source(bytes, f);
            vswpg::ResetPalette();
            const vswpghost::TraceResult r =
                vswpghost::Trace(rtns, source, VW_TYPE_WPG, mode);
            EXPECT_NE(r.status, vswpghost::TraceStatus::ReadLimit) << r.text;
            ASSERT_FALSE(r.text.empty());
            EXPECT_EQ(r.text.substr(0, 5), "open ");
        }
    }
}

}  // namespace
