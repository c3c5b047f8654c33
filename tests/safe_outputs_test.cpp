// wpgconv never loses a file and always says why: OUT appears only complete, devices and FIFOs are
// written in place and never removed, OUT naming the input or any picture is refused, an
// interrupted or timed-out conversion leaves no partial OUT, a full disk is named in the system's
// words (also for info and trace) and a bound in words of the input, standard input and streams are
// read, files of 4 GiB or more are refused at once, and out of memory ends in one line, never a
// signal.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "run_program.h"
#include "wpg_builder.h"

namespace {

#ifndef VSWPG_WPGCONV
#define VSWPG_WPGCONV ""
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

using wpgtest::Bytes;
using wpgtest::ProgramResult;
using wpgtest::RunOptions;
using wpgtest::WpgBuilder;

ProgramResult Wpgconv(const std::vector<std::string> &args, const RunOptions &options = {}) {
    std::vector<std::string> argv = {VSWPG_WPGCONV};
    argv.insert(argv.end(), args.begin(), args.end());
    return wpgtest::RunProgram(argv, options);
}

using wpgtest::Slurp;

bool OneLine(const std::string &s) { return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1; }

// A bitmap whose SVG runs to tens of megabytes: one line of runs, repeated.
Bytes LargeBitmap(uint16_t side) {
    // Noise, so that its PNG is about as large as its pixels: a big output that takes a while.
    Bytes lines;
    uint32_t seed = 12345;
    for (int row = 0; row < side; ++row)
        for (int left = side; left > 0; left -= 127) {
            Bytes literal(static_cast<size_t>(std::min(left, 127)));
            for (uint8_t &v : literal) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
            const Bytes piece = wpgtest::RleLiteral(literal);
            lines.insert(lines.end(), piece.begin(), piece.end());
        }
    WpgBuilder b;
    b.bitmap(side, side, 8, lines).endOfData();
    return b.bytes();
}

// A picture that takes seconds at --scale 2: bitmaps of 2 x 2 pixels, each placed over the whole
// frame and so resampled to 5,120 x 5,120 pixels of SVG.
Bytes Slow() {
    WpgBuilder b;
    b.start(32000, 32000).line(0, 0, 10, 10);
    for (int i = 0; i < 8; ++i)
        b.record(20, wpgtest::Body().u16(0).i16(0).i16(0).i16(32000).i16(32000).u16(2).u16(2).u16(8).u16(75).u16(75).raw(
                         wpgtest::RleEncodeLiteral({{10, 200}, {90, static_cast<uint8_t>(i)}})));
    return b.end().endOfData().bytes();
}

class SafeOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
        folder_ = std::make_unique<wpgtest::TempFolder>("wpgconv-safe");
        dir_ = folder_->path();
        sample_ = Path("in.wpg");
        Write("in.wpg", Slurp(std::string(VSWPG_SOURCE_DIR) + "/samples/sample.wpg"));
        ASSERT_FALSE(Slurp(sample_).empty());
    }
    // The folder goes with the fixture, after what is mounted in it.
    void TearDown() override {
        if (mounted_) umount2(Path("small").c_str(), MNT_DETACH);
    }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    std::string Write(const std::string &name, const std::string &bytes) { return folder_->WriteText(name, bytes); }
    std::string Write(const std::string &name, const Bytes &bytes) { return folder_->Write(name, bytes); }
    // The converter's temporary files left in folder.
    static std::vector<std::string> Leftovers(const std::string &folder) {
        std::vector<std::string> found;
        if (DIR *d = opendir(folder.c_str())) {
            while (const dirent *e = readdir(d))
                if (std::string(e->d_name).find(".wpgconv-") != std::string::npos) found.push_back(e->d_name);
            closedir(d);
        }
        return found;
    }
    // A private full device (the kernel's "full": every write fails with ENOSPC), made in the test
    // folder; empty when this process may not make device nodes.
    std::string FullDevice() {
        const std::string path = Path("full");
        if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return "";
        return path;
    }

    std::unique_ptr<wpgtest::TempFolder> folder_;
    std::string dir_;
    std::string sample_;
    bool mounted_ = false;
};

TEST_F(SafeOutputs, ADeviceIsWrittenInPlaceAndKeptWhenTheWriteFails) {
    const std::string full = FullDevice();
    if (full.empty()) GTEST_SKIP() << "cannot make a device node here";
    for (const char *format : {"svg", "png", "pdf"}) {
        SCOPED_TRACE(format);
        const ProgramResult r = Wpgconv({"convert", sample_, full, "--format", format});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find(full + ": cannot write the file: No space left on device"), std::string::npos) << r.err;
        struct stat st;
        ASSERT_EQ(stat(full.c_str(), &st), 0) << "the device node is still there";
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 7));
        EXPECT_TRUE(Leftovers(dir_).empty());
    }
    // A FIFO is written in place too: what is written arrives at its reader.
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Slurp(fifo); });
    const ProgramResult r = Wpgconv({"convert", sample_, fifo, "--format", "svg"});
    // Should wpgconv not have opened the FIFO, this releases the reader.
    const int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) close(release);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received.rfind("<?xml", 0), 0u);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SafeOutputs, OutNamingTheInputIsRefusedBeforeAnythingIsWritten) {
    const std::string original = Slurp(sample_);
    ASSERT_EQ(symlink("in.wpg", Path("link.svg").c_str()), 0);
    ASSERT_EQ(link(sample_.c_str(), Path("hard.svg").c_str()), 0);
    for (const std::string &out : {sample_, Path("link.svg"), Path("hard.svg"), dir_ + "/./in.wpg"}) {
        SCOPED_TRACE(out);
        const ProgramResult r = Wpgconv({"convert", sample_, out, "--format", "svg"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find("is the input file itself"), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(sample_), original);
        EXPECT_TRUE(Leftovers(dir_).empty());
    }
    // Standard output redirected onto the input, and the input through a link on both sides.
    const ProgramResult r = Wpgconv({"convert", Path("link.svg"), "-", "--format", "svg"}, {"", sample_, 0});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(Slurp(sample_), original);
}

// OUT that would destroy a picture is refused before anything is written, with what was probably
// meant: `wpgconv convert *.wpg` in a folder of two pictures, an OUT that holds a picture whatever
// its name, and standard input redirected from OUT (also through a link).
TEST_F(SafeOutputs, AnOutThatWouldDestroyAPictureIsRefused) {
    const std::string second = Write("second.wpg", LargeBitmap(20));
    const std::string kept = Slurp(second);
    const std::string named = Write("picture.dat", kept);
    for (const std::string &out : {second, named, Path("new.WPG")}) {
        SCOPED_TRACE(out);
        const ProgramResult r = Wpgconv({"convert", sample_, out, "--format", "png"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_EQ(r.err.rfind("wpgconv: " + out + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("wpgconv convert -o DIR"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Slurp(second), kept);
    EXPECT_EQ(Slurp(named), kept);
    struct stat st;
    EXPECT_NE(stat(Path("new.WPG").c_str(), &st), 0);

    // A picture of bare records (no signature, no .wpg) read from standard input that comes from OUT.
    WpgBuilder bare(false);
    const std::string records = Write("records.dat", bare.start(100, 100).line(0, 0, 100, 100).end().endOfData().bytes());
    const std::string original = Slurp(records);
    ASSERT_EQ(symlink("records.dat", Path("link.svg").c_str()), 0);
    for (const std::string &out : {records, Path("link.svg")}) {
        SCOPED_TRACE(out);
        const ProgramResult r = Wpgconv({"convert", "-", out, "--format", "svg"}, {records, "", 0});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find("is the input file itself (standard input comes from it)"), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(records), original);
    }
    EXPECT_TRUE(Leftovers(dir_).empty());
    // Named as FILE into another OUT, the same picture converts.
    EXPECT_EQ(Wpgconv({"convert", records, Path("records.svg")}).status, 0);
}

// A bound reached, and the time given by --timeout, are said about FILE with the option that raises
// them; "cannot write the file" is said only when the output cannot be written.
TEST_F(SafeOutputs, BoundsAndTheTimeAreSaidAboutTheInput) {
    const std::string large = Write("large.wpg", LargeBitmap(300));
    const std::string slow = Write("slow.wpg", Slow());
    struct Case {
        std::vector<std::string> args;
        std::string words;
    } cases[] = {
        {{"convert", sample_, Path("out.svg"), "--max-output", "100"}, "raise --max-output"},
        {{"convert", large, Path("out.png"), "--max-pixels", "1000"}, "raise --max-pixels"},
        {{"convert", slow, Path("out.svg"), "--scale", "2", "--timeout", "0.2"}, "timed out after 0.2 s (raise --timeout)"},
    };
    const std::string before = Write("out.svg", std::string("before\n"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        const ProgramResult r = Wpgconv(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_EQ(r.err.rfind("wpgconv: " + c.args[1] + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
        EXPECT_TRUE(Slurp(before) == "before\n") << "OUT is untouched";
        EXPECT_TRUE(Leftovers(dir_).empty());
    }
}

TEST_F(SafeOutputs, AnExistingOutputIsReplacedOnlyByACompletePicture) {
    const std::string out = Write("old.svg", std::string("the user's file\n"));
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    const Bytes bitmap = LargeBitmap(300);
    for (const std::string &bad : {Write("short.wpg", std::string("garbage")), Path("missing.wpg"),
                                   Write("cut.wpg", Bytes(bitmap.begin(), bitmap.end() - 4))}) {
        SCOPED_TRACE(bad);
        const ProgramResult r = Wpgconv({"convert", bad, out, "--strict"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_EQ(Slurp(out), "the user's file\n");
    }
    ASSERT_EQ(Wpgconv({"convert", sample_, out}).status, 0);
    EXPECT_EQ(Slurp(out).rfind("<?xml", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the permissions carry over";

    // Through a symbolic link (dangling or not), the file it names is written and the link stays.
    ASSERT_EQ(symlink("target.svg", Path("link.svg").c_str()), 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Wpgconv({"convert", sample_, Path("link.svg")}).status, 0);
        ASSERT_EQ(lstat(Path("link.svg").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(Slurp(Path("target.svg")).rfind("<?xml", 0), 0u);
    }
    EXPECT_TRUE(Leftovers(dir_).empty());
}

TEST_F(SafeOutputs, AnInterruptedConversionLeavesNoPartialOutput) {
    const std::string in = Write("large.wpg", LargeBitmap(5000));
    const std::string out = Write("out.svg", std::string("before\n"));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execl(VSWPG_WPGCONV, VSWPG_WPGCONV, "convert", in.c_str(), out.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // Wait until the temporary file holds a good part of the picture.
        bool writing = false;
        for (int i = 0; i < 2000 && !writing; ++i) {
            for (const std::string &name : Leftovers(dir_)) {
                struct stat st;
                if (stat(Path(name).c_str(), &st) == 0 && st.st_size > (1 << 20)) writing = true;
            }
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(writing) << "the conversion did not get to write";
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "ends as the signal ends a process";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Slurp(out), "before\n") << "OUT is untouched";
        const std::vector<std::string> left = Leftovers(dir_);
        if (signal == SIGKILL) {
            EXPECT_LE(left.size(), 1u) << "at most the temporary file";
            for (const std::string &name : left) unlink(Path(name).c_str());
        } else {
            EXPECT_TRUE(left.empty());
        }
    }
}

TEST_F(SafeOutputs, AFullDiskIsNamedInTheSystemsWords) {
    const std::string full = FullDevice();
    if (full.empty()) GTEST_SKIP() << "cannot make a device node here";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"info", sample_}, {"info", "--json", sample_}, {"trace", sample_},
          {"convert", sample_, "-", "--format", "svg"}}) {
        SCOPED_TRACE(args[0]);
        const ProgramResult r = Wpgconv(args, {"", full, 0});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
    // A small file system that fills up while the picture is written: the temporary file goes.
    const std::string small = Path("small");
    ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    mounted_ = true;
    const std::string in = Write("large.wpg", LargeBitmap(1000));
    const ProgramResult r = Wpgconv({"convert", in, small + "/out.svg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out.svg: cannot write the file: No space left on device"), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(stat((small + "/out.svg").c_str(), &st), 0);
    EXPECT_TRUE(Leftovers(small).empty());
}

TEST_F(SafeOutputs, StandardInputFifosAndLargeFiles) {
    const std::string svg = Wpgconv({"convert", sample_, "-", "--format", "svg"}).out;
    ASSERT_EQ(svg.rfind("<?xml", 0), 0u);
    const ProgramResult viaStdin = Wpgconv({"convert", "-", "-", "--format", "svg"}, {sample_, "", 0});
    EXPECT_EQ(viaStdin.status, 0) << viaStdin.err;
    EXPECT_EQ(viaStdin.out, svg);
    for (const char *command : {"info", "trace"}) {
        SCOPED_TRACE(command);
        const ProgramResult fromFile = Wpgconv({command, sample_});
        const ProgramResult fromStdin = Wpgconv({command, "-"}, {sample_, "", 0});
        EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
        if (std::string(command) == "trace") {
            EXPECT_EQ(fromStdin.out, fromFile.out);
        }
        EXPECT_NE(fromStdin.out.find(std::string(command) == "info" ? "picture:     vector" : "read -1"),
                  std::string::npos);
    }

    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << Slurp(sample_); });
    const ProgramResult viaFifo = Wpgconv({"convert", fifo, "-", "--format", "svg"});
    const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (release >= 0) close(release);
    EXPECT_EQ(viaFifo.status, 0) << viaFifo.err;
    EXPECT_EQ(viaFifo.out, svg);

    // A sparse file of 5 GiB is refused before anything is read (reading it would take minutes).
    const std::string huge = Path("huge.wpg");
    {
        const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{5} << 30), 0);
        close(fd);
    }
    for (const char *command : {"convert", "info", "trace"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, huge};
        if (std::string(command) == "convert") args.push_back(Path("huge.svg"));
        const ProgramResult r = Wpgconv(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find("too large to be a WPG picture"), std::string::npos) << r.err;
    }
}

TEST_F(SafeOutputs, PlainWordsForWhatTheInputIs) {
    WpgBuilder protectedFile;
    protectedFile.protection(1).start(10, 10).end();
    struct Case {
        std::string name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"empty", "", "too short to be a WPG picture (0 bytes)"},
        {"short", "\xFFWPC\x10", "too short to be a WPG picture (5 bytes)"},
        {"text", std::string(200, 'x'), "not a WPG picture"},
        {"protected", protectedFile.str(), "protected (encrypted) file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Write(c.name + ".wpg", c.bytes);
        for (const char *command : {"convert", "info"}) {
            std::vector<std::string> args = {command, in};
            if (std::string(command) == "convert") args.push_back(Path(c.name + ".svg"));
            const ProgramResult r = Wpgconv(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.rfind("wpgconv: " + in + ": " + c.reason, 0), 0u) << r.err;
        }
    }
}

TEST_F(SafeOutputs, ACutPictureWarnsAndInfoSaysSo) {
    const Bytes whole = LargeBitmap(300);
    const std::string in = Write("cut.wpg", Bytes(whole.begin(), whole.end() - 3));
    const ProgramResult r = Wpgconv({"convert", in, Path("cut.svg")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("warning: the file ends before the picture does: "), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(Path("cut.svg")).rfind("<?xml", 0), 0u);
    const ProgramResult info = Wpgconv({"info", in});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("truncated:   the file ends before the picture does: "), std::string::npos) << info.out;
}

TEST_F(SafeOutputs, OutOfMemoryEndsInOneLineNeverASignal) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space bound";
    const std::string large = Write("large.wpg", LargeBitmap(4000));
    int outOfMemory = 0;
    for (const std::string &in : {large, sample_}) {
        for (const char *format : {"svg", "png", "pdf"}) {
            for (const uint64_t megabytes : {40, 70, 100, 160}) {
                SCOPED_TRACE(in + " " + format + " " + std::to_string(megabytes) + " MB");
                const std::string out = Path(std::string("out.") + format);
                const ProgramResult r = Wpgconv({"convert", in, out, "--scale", "2"}, {"", "", megabytes << 20});
                EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
                if (r.status == 1) {
                    EXPECT_TRUE(OneLine(r.err)) << r.err;
                    EXPECT_NE(r.err.find("out of memory while"), std::string::npos) << r.err;
                    ++outOfMemory;
                    struct stat st;
                    EXPECT_NE(stat(out.c_str(), &st), 0) << "no OUT is left behind";
                }
                unlink(out.c_str());
                EXPECT_TRUE(Leftovers(dir_).empty());
            }
        }
    }
    EXPECT_GT(outOfMemory, 0) << "the bounds are small enough to run out";
}

}  // namespace
