// wpgconv convert -o DIR, the batch form, run as a user runs it: which files are found and where
// their pictures go, what the walk passes over, a hostile file among good ones failing alone,
// nothing written outside DIR, --update, shards that share an archive, the report's fields and
// where it may go, what a kill leaves, and the exit statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "run_program.h"
#include "wpg_builder.h"

extern char **environ;

namespace {

#ifndef VSWPG_WPGCONV
#define VSWPG_WPGCONV ""
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VSWPG_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VSWPG_SANITIZED 1
#endif

namespace fs = std::filesystem;
using nlohmann::json;
using wpgtest::Bytes;
using wpgtest::ProgramResult;
using wpgtest::Slurp;
using wpgtest::WpgBuilder;

ProgramResult Wpgconv(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {VSWPG_WPGCONV, "convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    return wpgtest::RunProgram(argv);
}


// A small vector picture and a small bitmap, each a valid picture of its kind.
Bytes Vector() { return WpgBuilder().start(200, 100).line(0, 0, 200, 100).line(0, 100, 200, 0).end().endOfData().bytes(); }
Bytes Bitmap() {
    return WpgBuilder().start(4, 2).bitmap(4, 2, 8, wpgtest::RleEncodeLiteral({{1, 2, 3, 4}, {5, 6, 7, 8}})).end().endOfData().bytes();
}
// Not a picture at all; a drawing whose SVG passes the bound the tests set (--max-output 20000);
// a bitmap whose lines never come (its file ends before the picture does).
Bytes NotAPicture() { return {'h', 'e', 'l', 'l', 'o', '\n'}; }
Bytes BeyondABound() {
    WpgBuilder b;
    b.start(2000, 2000);
    for (int16_t i = 0; i < 2000; ++i) b.line(i, 0, 0, i);
    return b.end().endOfData().bytes();
}
Bytes Truncated() { return WpgBuilder().start(100, 100).bitmap(300, 300, 8, {}).endOfData().bytes(); }
// A picture that keeps its worker busy for seconds at --scale 2: bitmaps of 2 x 2 pixels, each
// placed over the whole frame and so resampled to 5,120 x 5,120 pixels of SVG.
Bytes Slow(int bitmaps = 8) {
    WpgBuilder b;
    b.start(32000, 32000).line(0, 0, 10, 10);
    for (int i = 0; i < bitmaps; ++i)
        b.record(20, wpgtest::Body().u16(0).i16(0).i16(0).i16(32000).i16(32000).u16(2).u16(2).u16(8).u16(75).u16(75).raw(
                         wpgtest::RleEncodeLiteral({{10, 200}, {90, static_cast<uint8_t>(i)}})));
    return b.end().endOfData().bytes();
}

// The reason `wpgconv convert FILE OUT` gives for a file it refuses: a batch says the same.
std::string SingleReason(const std::string &path, const std::string &scratchOut) {
    const ProgramResult r = Wpgconv({path, scratchOut});
    const std::string head = "wpgconv: " + path + ": ";
    if (r.status != 1 || r.err.rfind(head, 0) != 0) return "(not refused: " + r.err + ")";
    return r.err.substr(head.size(), r.err.size() - head.size() - 1);
}

std::string Text(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// The path a line of the report names under key: a name that is not UTF-8 is written as text, with
// U+FFFD for what is not, and as its bytes in hex beside it (host/json_text.h), which this reads back.
std::string PathOf(const json &line, const std::string &key) {
    if (!line.contains(key + "_hex")) return line.at(key);
    const std::string hex = line.at(key + "_hex");
    std::string path;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) path += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return path;
}

// The report, by input path.
std::map<std::string, json> ReadReport(const std::string &path) {
    std::map<std::string, json> byInput;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const json object = json::parse(line);  // throws, failing the test, on a line that is not JSON
        const std::string input = PathOf(object, "input");
        EXPECT_EQ(byInput.count(input), 0u) << "one line per input: " << line;
        byInput[input] = object;
    }
    return byInput;
}

// The files below dir, as paths relative to it.
std::set<std::string> FilesBelow(const std::string &dir) {
    std::set<std::string> files;
    if (!fs::exists(dir)) return files;
    for (const auto &entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
        folder_ = std::make_unique<wpgtest::TempFolder>("wpgconv-batch");
        dir_ = folder_->path();
    }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    std::string Write(const std::string &name, const Bytes &bytes) {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    // A folder of good pictures of both kinds.
    std::vector<std::string> Archive(const std::string &folder, int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(Write(folder + "/p" + std::to_string(i) + ".wpg", i % 2 == 0 ? Vector() : Bitmap()));
        return paths;
    }

    std::unique_ptr<wpgtest::TempFolder> folder_;
    std::string dir_;
};

TEST_F(Batch, NamesOutputsAndMirrorsTheTree) {
    Write("in/a.wpg", Vector());
    Write("in/B.WPG", Bitmap());
    Write("in/sub/c.Wpg", Vector());
    Write("in/sub/deeper/d.wpg", Bitmap());
    Write("in/notes.txt", Vector());     // not .wpg: left alone in a folder
    Write("in/e.wpg.bak", Vector());
    Write("clip.001", Vector());         // named on the command line: converted whatever its name
    fs::create_directory_symlink(Path("in/sub"), Path("in/link"));  // links to folders are not followed

    ProgramResult r = Wpgconv({"-o", Path("flat"), Path("in"), Path("clip.001")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FilesBelow(Path("flat")), (std::set<std::string>{"a.svg", "B.svg", "clip.001.svg"}));

    r = Wpgconv({"-o", Path("tree"), "-r", Path("in/")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FilesBelow(Path("tree")), (std::set<std::string>{"a.svg", "B.svg", "sub/c.svg", "sub/deeper/d.svg"}));
    EXPECT_EQ(Slurp(Path("tree/sub/c.svg")).rfind("<?xml", 0), 0u);

#if VSWPG_HAVE_CAIRO
    r = Wpgconv({"-o", Path("png"), "--format", "png", "-r", Path("in")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FilesBelow(Path("png")), (std::set<std::string>{"a.png", "B.png", "sub/c.png", "sub/deeper/d.png"}));
    EXPECT_EQ(Slurp(Path("png/sub/deeper/d.png")).rfind("\x89PNG", 0), 0u);
#endif
}

// No output is written over an input, nor two inputs into one output: those inputs fail alone.
TEST_F(Batch, NeverWritesOverAnInputOrAnotherOutput) {
    const std::string a = Write("in/a.wpg", Vector());
    const std::string other = Write("other/a.wpg", Bitmap());
    fs::create_directories(Path("out"));
    fs::create_symlink(Path("in/keep.wpg"), Path("out/keep.svg"));  // the output of keep.wpg is a link to it
    const std::string keep = Write("in/keep.wpg", Vector());
    // x.wpg would become out/x.svg, which is itself an input.
    const std::string shadowed = Write("elsewhere/x.wpg", Vector());
    const std::string x = Write("out/x.svg", Vector());

    const ProgramResult r = Wpgconv({"-o", Path("out"), Path("in"), other, shadowed, x, "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto report = ReadReport(Path("r.jsonl"));
    ASSERT_EQ(report.size(), 5u);
    EXPECT_EQ(report.at(a)["status"], "ok");
    EXPECT_EQ(report.at(other)["status"], "failed");
    EXPECT_NE(report.at(other)["reason"].get<std::string>().find("already the output of " + a), std::string::npos);
    for (const std::string &input : {keep, shadowed}) {
        EXPECT_EQ(report.at(input)["status"], "failed") << input;
        EXPECT_NE(report.at(input)["reason"].get<std::string>().find("is an input file"), std::string::npos)
            << report.at(input);
    }
    EXPECT_EQ(report.at(x)["status"], "ok");  // x.svg becomes x.svg.svg
    EXPECT_EQ(Slurp(keep), Text(Vector()));
    EXPECT_EQ(Slurp(x), Text(Vector()));
    EXPECT_EQ(Slurp(Path("out/a.svg")).find("<image"), std::string::npos) << "a.svg holds a.wpg, not other/a.wpg";

    // Nor is the report written over an input.
    const ProgramResult onInput = Wpgconv({"-o", Path("out2"), Path("in"), "--report", a});
    EXPECT_EQ(onInput.status, 1);
    EXPECT_NE(onInput.err.find("is an input file"), std::string::npos) << onInput.err;
    EXPECT_EQ(Slurp(a), Text(Vector()));
}

// Nothing is written outside DIR: a symbolic link standing in DIR, to a file or to a folder, is
// not followed (whoever may make links in a shared DIR must not choose what a batch replaces); its
// input fails with the reason and the link stays as it is.
TEST_F(Batch, WritesOnlyInsideDir) {
    const std::string a = Write("in/a.wpg", Vector());
    const std::string b = Write("in/sub/b.wpg", Vector());
    const std::string c = Write("in/c.wpg", Vector());
    Write("outside/notes.txt", NotAPicture());
    fs::create_directories(Path("outside/folder"));
    fs::create_directories(Path("out"));
    fs::create_symlink("../outside/notes.txt", Path("out/a.svg"));
    fs::create_directory_symlink("../outside/folder", Path("out/sub"));
    const auto later = fs::last_write_time(a) + std::chrono::hours(1);
    fs::last_write_time(Path("outside/notes.txt"), later);  // newer than its input: --update must not skip it

    for (const char *update : {"--strict", "--update"}) {
        SCOPED_TRACE(update);
        const ProgramResult r = Wpgconv({"-o", Path("out"), "-r", Path("in"), update, "--report", Path("r.jsonl")});
        EXPECT_EQ(r.status, 1) << r.err;
        const auto report = ReadReport(Path("r.jsonl"));
        EXPECT_EQ(report.at(c)["status"], std::string(update) == "--update" ? "skipped" : "ok");
        for (const std::string &input : {a, b}) {
            EXPECT_EQ(report.at(input)["status"], "failed") << input;
            EXPECT_NE(report.at(input)["reason"].get<std::string>().find("is a symbolic link"), std::string::npos)
                << report.at(input);
        }
        EXPECT_EQ(Slurp(Path("outside/notes.txt")), Text(NotAPicture()));
        EXPECT_TRUE(fs::is_empty(Path("outside/folder")));
        EXPECT_TRUE(fs::is_symlink(Path("out/a.svg")));
        EXPECT_TRUE(fs::is_symlink(Path("out/sub")));
    }
    // DIR itself is the user's to name through a link.
    fs::create_directory_symlink(Path("elsewhere"), Path("linked"));
    fs::create_directories(Path("elsewhere"));
    EXPECT_EQ(Wpgconv({"-o", Path("linked"), c}).status, 0);
    EXPECT_TRUE(fs::exists(Path("elsewhere/c.svg")));
}

// Runs wpgconv without waiting, its output into files of the test folder.
// How it is started: in a process group of its own (which a test may kill whole, as a scheduler
// does), with SIGHUP ignored (as nohup starts it).
struct Start {
    bool ownGroup = false;
    bool hangupIgnored = false;
};

class Running {
public:
    Running(const std::vector<std::string> &args, const std::string &outFile, const std::string &errFile,
            Start start = {}) {
        std::vector<std::string> argv = {VSWPG_WPGCONV, "convert"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> pointers;
        for (std::string &a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (start.ownGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        // An ignored signal stays ignored across exec; the test's own handling comes back after.
        struct sigaction ignore {}, earlier {};
        ignore.sa_handler = SIG_IGN;
        if (start.hangupIgnored) sigaction(SIGHUP, &ignore, &earlier);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, pointers.data(), environ) != 0) pid_ = -1;
        if (start.hangupIgnored) sigaction(SIGHUP, &earlier, nullptr);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    pid_t pid() const { return pid_; }
    // The exit status; 128 + the signal when killed.
    int Wait() {
        int wstatus = 0;
        if (pid_ < 0 || waitpid(pid_, &wstatus, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    ~Running() {
        if (pid_ > 0) kill(pid_, SIGKILL), Wait();
    }

private:
    pid_t pid_ = -1;
};

// The temporary files of outputs in folder.
std::vector<std::string> Temporaries(const std::string &folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().find(".wpgconv-") != std::string::npos) found.push_back(entry.path());
    return found;
}

// The worker of batch that is writing the output folder/name: a child of batch holding its
// temporary file open. -1 when there is none.
pid_t WorkerWriting(pid_t batch, const std::string &folder, const std::string &name) {
    for (const auto &process : fs::directory_iterator("/proc")) {
        if (process.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        try {
            stat = Slurp(process.path() / "stat");
        } catch (const std::exception &) {
            continue;  // the process ended while its status was read: reading it then fails (ESRCH)
        }
        const size_t paren = stat.rfind(')');
        int parent = 0;
        char state = 0;
        if (paren == std::string::npos || std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &parent) != 2 ||
            parent != batch)
            continue;
        std::error_code error;
        for (const auto &fd : fs::directory_iterator(process.path() / "fd", error)) {
            const fs::path target = fs::read_symlink(fd.path(), error);
            if (target.parent_path() == fs::path(folder) && target.filename().string().rfind("." + name + ".wpgconv-", 0) == 0)
                return std::stoi(process.path().filename());
        }
    }
    return -1;
}

pid_t AwaitWorkerWriting(pid_t batch, const std::string &folder, const std::string &name) {
    pid_t worker = -1;
    for (int i = 0; i < 3000 && worker < 0; ++i) {
        worker = WorkerWriting(batch, folder, name);
        if (worker < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return worker;
}

// The walk says what it passes over, each entry on a line of its own, and a folder it read is
// never reported as unreadable; a FIFO named on the command line fails at once, without waiting for
// a writer; two names that are not UTF-8 stay two names in the report.
TEST_F(Batch, TheWalkSaysWhatItPassesOver) {
    const std::string good = Write("in/good.wpg", Vector());
    const std::string fe = Write("in/bad\xfe.wpg", Vector()), ff = Write("in/bad\xff.wpg", Bitmap());
    fs::create_symlink("nowhere.wpg", Path("in/dangling.wpg"));
    fs::create_symlink("loop.wpg", Path("in/loop.wpg"));
    ASSERT_EQ(mkfifo(Path("in/fifo.wpg").c_str(), 0600), 0);
    fs::create_directories(Path("elsewhere"));
    fs::create_directory_symlink(Path("elsewhere"), Path("in/folder"));

    ProgramResult r = Wpgconv({"-o", Path("out"), "-r", Path("in"), "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot read the folder"), std::string::npos) << r.err;
    auto report = ReadReport(Path("r.jsonl"));
    EXPECT_EQ(report.size(), 7u);
    for (const std::string &path : {good, fe, ff}) EXPECT_EQ(report.at(path)["status"], "ok") << path;
    const std::map<std::string, std::string> passed = {
        {Path("in/dangling.wpg"), "a symbolic link to nothing"},
        {Path("in/loop.wpg"), "a loop of symbolic links"},
        {Path("in/fifo.wpg"), "a FIFO, not a regular file"},
        {Path("in/folder"), "a symbolic link to a folder"},
    };
    for (const auto &[path, words] : passed) {
        ASSERT_EQ(report.count(path), 1u) << path;
        EXPECT_EQ(report.at(path)["status"], "skipped");
        EXPECT_EQ(report.at(path)["output"], "");
        EXPECT_NE(report.at(path)["reason"].get<std::string>().find(words), std::string::npos) << report.at(path);
    }
    EXPECT_TRUE(fs::exists(Path("out/bad\xfe.svg")));
    EXPECT_TRUE(fs::exists(Path("out/bad\xff.svg")));

    // Named on the command line, a FIFO is no picture to wait on.
    const std::string fifo = Path("in/fifo.wpg");
    Running named({"-o", Path("out2"), fifo, good, "--report", Path("r2.jsonl")}, Path("stdout"), Path("stderr"));
    int status = -1;
    for (int i = 0; i < 6000 && status < 0; ++i) {
        int wstatus = 0;
        if (waitpid(named.pid(), &wstatus, WNOHANG) == named.pid()) status = WEXITSTATUS(wstatus);
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(status, 1) << "the batch waits on the FIFO";
    report = ReadReport(Path("r2.jsonl"));
    EXPECT_EQ(report.at(good)["status"], "ok");
    EXPECT_EQ(report.at(fifo)["status"], "failed");
    EXPECT_NE(report.at(fifo)["reason"].get<std::string>().find("is a FIFO, not a regular file"), std::string::npos)
        << report.at(fifo);
}

// A worker that crashes, a file that is not a picture and one beyond a bound, among good pictures
// and a truncated one: each fails with its reason, the others are converted, the batch ends with
// 1. The crash is a real SIGSEGV sent to a worker while it writes its picture: the batch removes
// the temporary file the worker leaves.
TEST_F(Batch, AHostileFileFailsAloneAndTheBatchGoesOn) {
    const std::vector<std::string> good = Archive("in", 6);
    const std::string junk = Write("in/junk.wpg", NotAPicture());
    const std::string huge = Write("in/huge.wpg", BeyondABound());
    const std::string truncated = Write("in/truncated.wpg", Truncated());
    const std::string crash = Write("crash.wpg", Slow());

    Running batch({"-o", Path("out"), "-j", "3", Path("in"), crash, "--report", Path("r.jsonl"), "--max-output", "20000",
                   "--scale", "2"},
                  Path("stdout"), Path("stderr"));
    ASSERT_GT(batch.pid(), 0);
    const pid_t worker = AwaitWorkerWriting(batch.pid(), Path("out"), "crash.svg");
    ASSERT_GT(worker, 0) << "no worker writes a picture";
    kill(worker, SIGSEGV);
    EXPECT_EQ(batch.Wait(), 1) << Slurp(Path("stderr"));

    const auto report = ReadReport(Path("r.jsonl"));
    EXPECT_EQ(report.size(), good.size() + 4);
    EXPECT_EQ(report.at(truncated)["status"], "partial");
    EXPECT_NE(report.at(truncated)["reason"].get<std::string>().find("ends before"), std::string::npos);
    EXPECT_TRUE(fs::exists(report.at(truncated)["output"].get<std::string>()));
    for (const std::string &path : good) {
        EXPECT_EQ(report.at(path)["status"], "ok") << path;
        EXPECT_TRUE(fs::exists(report.at(path)["output"].get<std::string>()));
    }
#if VSWPG_SANITIZED
    // A sanitizer's own handler takes the signal, reports it and exits.
    const std::string crashed = "the worker ended without a report";
#else
    const std::string crashed = "crashed (Segmentation fault)";
#endif
    const std::map<std::string, std::string> reasons = {
        {crash, crashed}, {junk, SingleReason(junk, Path("single.svg"))}, {huge, "--max-output"}};
    for (const auto &[path, words] : reasons) {
        EXPECT_EQ(report.at(path)["status"], "failed") << path;
        EXPECT_NE(report.at(path)["reason"].get<std::string>().find(words), std::string::npos) << report.at(path);
        EXPECT_FALSE(fs::exists(report.at(path)["output"].get<std::string>())) << path;
    }
    EXPECT_EQ(Temporaries(Path("out")), std::vector<std::string>()) << "the crashed worker's temporary file is gone";
    const std::string err = Slurp(Path("stderr"));
    EXPECT_NE(err.find("6 converted, 1 partial, 3 failed, 0 skipped in "), std::string::npos) << err;
    EXPECT_NE(err.find("wpgconv: " + crash + ": " + crashed), std::string::npos) << err;
}

// A file that takes longer than --timeout fails with the limit as its reason; the batch goes on.
TEST_F(Batch, ATimedOutFileFailsAlone) {
    const std::vector<std::string> good = Archive("in", 2);
    const std::string slow = Write("in/slow.wpg", Slow());
    const ProgramResult r = Wpgconv(
        {"-o", Path("out"), good[0], slow, good[1], "--timeout", "0.5", "--scale", "2", "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto report = ReadReport(Path("r.jsonl"));
    EXPECT_EQ(report.at(slow)["status"], "failed");
    EXPECT_EQ(report.at(slow)["reason"], "timed out after 0.5 s");
    EXPECT_GE(report.at(slow)["seconds"].get<double>(), 0.5);
    EXPECT_EQ(report.at(good[0])["status"], "ok");
    EXPECT_EQ(report.at(good[1])["status"], "ok");
    // The stopped worker left nothing behind, not even a temporary file.
    EXPECT_EQ(FilesBelow(Path("out")), (std::set<std::string>{"p0.svg", "p1.svg"}));
}

TEST_F(Batch, TheReportHoldsEveryFieldOfEveryInput) {
    const std::string vector = Write("in/v.wpg", Vector());
    const std::string junk = Write("in/j.wpg", NotAPicture());
    // A file name that JSON must escape: a quote, a backslash, a newline, a byte that is not UTF-8.
    const std::string odd = Write("in/q\"b\\n\nl\xff\xc3\xa9.wpg", Vector());
    const std::string missing = Path("missing.wpg");
    const ProgramResult r = Wpgconv({"-o", Path("out"), Path("in"), missing, "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto report = ReadReport(Path("r.jsonl"));
    ASSERT_EQ(report.size(), 4u);
    for (const auto &[input, line] : report) {
        for (const char *field : {"input", "output", "status", "reason"}) EXPECT_TRUE(line.at(field).is_string()) << line;
        for (const char *field : {"seconds", "input_bytes", "output_bytes"}) EXPECT_TRUE(line.at(field).is_number()) << line;
        // A name that is not UTF-8 comes in hex as well, the input's and its output's.
        EXPECT_EQ(line.size(), line.contains("input_hex") ? 10u : 8u) << line;
    }
    EXPECT_FALSE(report.at(vector).contains("input_hex"));
    const json &v = report.at(vector);
    EXPECT_EQ(v["output"], Path("out/v.svg"));
    EXPECT_EQ(v["status"], "ok");
    EXPECT_EQ(v["level"], 1);  // the format's level, from the header; null where none was read
    EXPECT_TRUE(report.at(junk)["level"].is_null()) << report.at(junk);
    EXPECT_EQ(v["reason"], "");
    EXPECT_EQ(v["input_bytes"], Vector().size());
    EXPECT_EQ(v["output_bytes"], fs::file_size(Path("out/v.svg")));
    EXPECT_EQ(report.at(junk)["output_bytes"], 0);
    EXPECT_EQ(report.at(junk)["input_bytes"], NotAPicture().size());
    EXPECT_NE(report.at(missing)["reason"].get<std::string>().find("No such file or directory"), std::string::npos);
    // The odd name is the one input whose path is not Unicode: the byte FF is U+FFFD in its text,
    // and the name's bytes come in hex beside it.
    EXPECT_EQ(report.at(odd)["status"], "ok");
    EXPECT_NE(report.at(odd)["input"].get<std::string>().find("l\xef\xbf\xbd\xc3\xa9.wpg"), std::string::npos);
    EXPECT_TRUE(report.at(odd)["input_hex"].get<std::string>().ends_with("2f696e2f7122625c6e0a6cffc3a92e777067"));
    EXPECT_TRUE(fs::exists(odd.substr(0, odd.size() - 4).replace(odd.rfind("/in/"), 4, "/out/") + ".svg"));
}

// A batch writes one file a picture: a picture of several pages gives its first page as SVG or PNG,
// which its report line says and the summary counts; a page asked for, a failed file and a PDF
// (which holds every page) leave nothing out.
TEST_F(Batch, PicturesWhosePagesWereLeftOutAreCounted) {
    WpgBuilder b;
    b.start(100, 100).line(0, 0, 10, 10).end().line(50, 50, 100, 100).end().line(0, 100, 100, 0).end().endOfData();
    const std::string three = Write("in/three.wpg", b.bytes());
    const std::string also = Write("in/also.wpg", b.bytes());
    const std::string one = Write("in/one.wpg", Vector());
    Write("in/junk.wpg", NotAPicture());
    ProgramResult r = Wpgconv({"-o", Path("out"), Path("in"), "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(" s, 2 with later pages left out (see --report)\n"), std::string::npos) << r.err;
    auto report = ReadReport(Path("r.jsonl"));
    EXPECT_EQ(report.at(three)["status"], "ok");
    EXPECT_EQ(report.at(three)["reason"], "wrote page 1 of 3 (--page N writes another)");
    EXPECT_EQ(report.at(one)["reason"], "");

    std::vector<std::vector<std::string>> whole = {{"--page", "2"}};
#if VSWPG_HAVE_CAIRO
    whole.push_back({"--format", "pdf"});
#endif
    for (const std::vector<std::string> &extra : whole) {
        std::vector<std::string> args = {"-o", Path("whole"), three, also, "--report", Path("w.jsonl")};
        args.insert(args.end(), extra.begin(), extra.end());
        r = Wpgconv(args);
        SCOPED_TRACE(::testing::PrintToString(extra));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("left out"), std::string::npos) << r.err;
        EXPECT_EQ(ReadReport(Path("w.jsonl")).at(three)["reason"], "");
        fs::remove_all(Path("whole"));
    }
}

// The report goes where it is named, through the one way every output goes: standard output
// ("-", or /dev/stdout onto a file the shell opened), a device, a FIFO and a symbolic link are
// written through and stay what they were; what would be replaced and is a picture is refused.
TEST_F(Batch, TheReportGoesWhereItIsNamedAndIsNeverRenamedOverIt) {
    const std::string a = Write("in/a.wpg", Vector());
    const std::string line = "{\"input\":\"" + a + "\"";
    const auto converted = [&](const std::string &report, const wpgtest::RunOptions &options = {}) {
        std::vector<std::string> argv = {VSWPG_WPGCONV, "convert", "-o", Path("out"), a, "--quiet", "--report", report};
        const ProgramResult r = wpgtest::RunProgram(argv, options);
        EXPECT_EQ(r.status, 0) << report << ": " << r.err;
        return r.out;
    };
    EXPECT_EQ(converted("-").rfind(line, 0), 0u);
    // Onto a regular file, as `> FILE` gives it: written into, /dev/stdout left as it is.
    const fs::path stdoutLink = fs::read_symlink("/dev/stdout");
    Write("shell.txt", {});
    converted("/dev/stdout", {"", Path("shell.txt"), 0});
    EXPECT_EQ(Slurp(Path("shell.txt")).rfind(line, 0), 0u);
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    EXPECT_EQ(fs::read_symlink("/dev/stdout"), stdoutLink);

    if (mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        converted(Path("null"));
        EXPECT_TRUE(fs::is_character_file(Path("null")));
    }
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Slurp(Path("fifo")); });
    converted(Path("fifo"));
    reader.join();
    EXPECT_EQ(received.rfind(line, 0), 0u);
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));

    fs::create_symlink("target.jsonl", Path("link.jsonl"));
    converted(Path("link.jsonl"));
    EXPECT_TRUE(fs::is_symlink(Path("link.jsonl")));
    EXPECT_EQ(Slurp(Path("target.jsonl")).rfind(line, 0), 0u);
    for (const std::string &file : FilesBelow(dir_)) EXPECT_EQ(file.find(".wpgconv-"), std::string::npos) << file;

    // A picture, by its name or its first bytes, is no report.
    const std::string picture = Write("keep.dat", Vector());
    for (const std::string &report : {picture, Path("new.wpg")}) {
        const ProgramResult r = Wpgconv({"-o", Path("out"), a, "--report", report});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is a WPG picture"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Slurp(picture), Text(Vector()));
    EXPECT_FALSE(fs::exists(Path("new.wpg")));
}

TEST_F(Batch, UpdateSkipsWhatIsUpToDate) {
    const std::vector<std::string> inputs = Archive("in", 4);
    ProgramResult r = Wpgconv({"-o", Path("out"), Path("in"), "--update"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("4 converted, 0 partial, 0 failed, 0 skipped"), std::string::npos) << r.err;

    r = Wpgconv({"-o", Path("out"), Path("in"), "--update", "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("0 converted, 0 partial, 0 failed, 4 skipped"), std::string::npos) << r.err;
    for (const auto &[input, line] : ReadReport(Path("r.jsonl"))) {
        EXPECT_EQ(line["status"], "skipped");
        EXPECT_EQ(line["output_bytes"], fs::file_size(line["output"].get<std::string>()));
    }

    // An input changed after its output, and an output removed, are converted again.
    const auto later = fs::last_write_time(Path("out/p1.svg")) + std::chrono::seconds(10);
    fs::last_write_time(inputs[1], later);
    fs::remove(Path("out/p2.svg"));
    r = Wpgconv({"-o", Path("out"), Path("in"), "--update", "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto report = ReadReport(Path("r.jsonl"));
    EXPECT_EQ(report.at(inputs[0])["status"], "skipped");
    EXPECT_EQ(report.at(inputs[1])["status"], "ok");
    EXPECT_EQ(report.at(inputs[2])["status"], "ok");
    EXPECT_TRUE(fs::exists(Path("out/p2.svg")));
}

// N shards given the same arguments convert every input once between them, each the inputs at
// its places K modulo N of the sorted list (failures included).
TEST_F(Batch, ShardsCoverEveryInputOnce) {
    std::vector<std::string> inputs = Archive("in/a", 5);
    const std::vector<std::string> more = Archive("in/b", 4);
    inputs.insert(inputs.end(), more.begin(), more.end());
    inputs.push_back(Write("in/b/junk.wpg", NotAPicture()));
    std::sort(inputs.begin(), inputs.end());
    const size_t junkPlace = std::find(inputs.begin(), inputs.end(), Path("in/b/junk.wpg")) - inputs.begin();
    for (size_t count : {1, 3, 11}) {
        std::map<std::string, int> seen;
        for (size_t k = 0; k < count; ++k) {
            const std::string report = Path("shard" + std::to_string(k) + ".jsonl");
            const std::string shard = std::to_string(k) + "/" + std::to_string(count);
            const ProgramResult r = Wpgconv({"-o", Path("out"), "-r", Path("in"), "--shard", shard, "--report", report});
            EXPECT_EQ(r.status, junkPlace % count == k ? 1 : 0) << r.err;
            for (const auto &[input, line] : ReadReport(report)) {
                ++seen[input];
                const size_t place = std::find(inputs.begin(), inputs.end(), input) - inputs.begin();
                EXPECT_EQ(place % count, k) << input << " in shard " << shard;
            }
        }
        EXPECT_EQ(seen.size(), inputs.size()) << count << " shards";
        for (const auto &[input, times] : seen) EXPECT_EQ(times, 1) << input;
    }
}

TEST_F(Batch, ExitStatusesAndTheSummary) {
    const std::vector<std::string> good = Archive("in", 3);
    ProgramResult r = Wpgconv({"-o", Path("out"), Path("in"), "-j", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Standard error is no terminal here: no progress bar, only the summary.
    EXPECT_EQ(r.err.substr(0, r.err.find(" in ")), "3 converted, 0 partial, 0 failed, 0 skipped") << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    r = Wpgconv({"-o", Path("out"), Path("in"), "--quiet"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = Wpgconv({"-o", Path("out"), Path("in"), "--progress"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("3/3 files, 0 failed"), std::string::npos) << r.err;

    // Failures: the first 20 with their reasons, then a count.
    for (int i = 0; i < 23; ++i) Write("bad/j" + std::to_string(100 + i) + ".wpg", NotAPicture());
    r = Wpgconv({"-o", Path("out"), Path("in"), Path("bad"), "--quiet"});
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.err);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);) said.push_back(line);
    ASSERT_EQ(said.size(), 21u) << r.err;
    EXPECT_EQ(said[0], "wpgconv: " + Path("bad/j100.wpg") + ": " + SingleReason(Path("bad/j100.wpg"), Path("single.svg")));
    EXPECT_EQ(said[20], "wpgconv: and 3 more failed files (--report FILE lists every file with its reason)");

    const std::vector<std::vector<std::string>> usage = {
        {"-o"},
        {"-o", Path("out")},
        {"-o", Path("out"), good[0], "-j", "0"},
        {"-o", Path("out"), good[0], "-j", "x"},
        {"-o", Path("out"), good[0], "--timeout", "0"},
        {"-o", Path("out"), good[0], "--timeout", "nan"},
        {"-o", Path("out"), good[0], "--shard", "3/3"},
        {"-o", Path("out"), good[0], "--shard", "1"},
        {"-o", Path("out"), good[0], "--shard", "-1/2"},
        {"-o", Path("out"), good[0], "--format", "gif"},
        {"-o", Path("out"), good[0], "--scale", "0"},
        {"-o", Path("out"), good[0], "--quiet", "--progress"},
        {"-o", Path("out"), "-"},
        {"-o", Path("out"), good[0], "--bogus"},
    };
    for (const std::vector<std::string> &args : usage) {
        r = Wpgconv(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("wpgconv convert --help"), std::string::npos) << r.err;
    }
    // A partial picture is written and counts as done, unless --strict.
    const std::string truncated = Write("cut/t.wpg", Truncated());
    r = Wpgconv({"-o", Path("cut-out"), truncated});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("0 converted, 1 partial, 0 failed"), std::string::npos) << r.err;
    fs::remove_all(Path("cut-out"));
    r = Wpgconv({"-o", Path("cut-out"), truncated, "--strict"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("0 converted, 0 partial, 1 failed"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("cut-out/t.svg")));

    // DIR that cannot be made is no usage error, but nothing is converted.
    Write("file", NotAPicture());
    r = Wpgconv({"-o", Path("file/out"), Path("in")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot create the folder"), std::string::npos) << r.err;
}

// SIGTERM to a running batch: the workers stop, the report holds what was done, and wpgconv ends by
// the signal it got.
TEST_F(Batch, AStoppedBatchWritesItsReport) {
    const std::vector<std::string> good = Archive("in", 2);
    const std::string slow = Write("wait.wpg", Slow());  // sorted after in/: the good ones are done first
    Running batch({"-o", Path("out"), "-j", "1", Path("in"), slow, "--scale", "2", "--report", Path("r.jsonl")},
                  Path("stdout"), Path("stderr"));
    ASSERT_GT(AwaitWorkerWriting(batch.pid(), Path("out"), "wait.svg"), 0);
    kill(batch.pid(), SIGTERM);
    EXPECT_EQ(batch.Wait(), 128 + SIGTERM);
    const auto report = ReadReport(Path("r.jsonl"));
    EXPECT_EQ(report.size(), 3u);
    EXPECT_EQ(report.at(slow)["reason"], "interrupted");
    for (const std::string &path : good) EXPECT_EQ(report.at(path)["status"], "ok");
    EXPECT_EQ(FilesBelow(Path("out")), (std::set<std::string>{"p0.svg", "p1.svg"}));
    for (const std::string &file : FilesBelow(dir_)) EXPECT_EQ(file.find(".wpgconv-"), std::string::npos) << file;
}

// kill -9 of the whole batch: the report holds a line for every file finished, whole; the killed
// worker's temporary file is left, and the next run into DIR removes it; that run, with --update,
// keeps the partial picture partial.
TEST_F(Batch, AKilledBatchLeavesItsReportAndTheNextRunCleansUp) {
    const std::vector<std::string> good = Archive("in", 2);
    const std::string truncated = Write("in/t.wpg", Truncated());
    const std::string slow = Write("slow.wpg", Slow());
    Running batch({"-o", Path("out"), "-j", "2", Path("in"), slow, "--scale", "2", "--report", Path("r.jsonl")},
                  Path("stdout"), Path("stderr"), {true, false});
    ASSERT_GT(AwaitWorkerWriting(batch.pid(), Path("out"), "slow.svg"), 0);
    for (int i = 0; i < 3000 && ReadReport(Path("r.jsonl")).size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-batch.pid(), SIGKILL);
    EXPECT_EQ(batch.Wait(), 128 + SIGKILL);
    auto report = ReadReport(Path("r.jsonl"));
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report.at(truncated)["status"], "partial");
    for (const std::string &path : good) EXPECT_EQ(report.at(path)["status"], "ok");
    ASSERT_EQ(Temporaries(Path("out")).size(), 1u) << "SIGKILL leaves the worker's temporary file";

    const ProgramResult r = Wpgconv({"-o", Path("out"), Path("in"), slow, "--scale", "2", "--update", "--timeout", "0.5",
                                     "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Temporaries(Path("out")), std::vector<std::string>());
    report = ReadReport(Path("r.jsonl"));
    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report.at(truncated)["status"], "partial") << "an up-to-date partial picture stays partial";
    EXPECT_NE(report.at(truncated)["reason"].get<std::string>().find("ends before"), std::string::npos);
    for (const std::string &path : good) EXPECT_EQ(report.at(path)["status"], "skipped");
    EXPECT_EQ(report.at(slow)["reason"], "timed out after 0.5 s");
    EXPECT_NE(r.err.find("0 converted, 1 partial, 1 failed, 2 skipped"), std::string::npos) << r.err;
}

// Under nohup (SIGHUP ignored when wpgconv starts) a hangup of the terminal ends neither the batch
// nor its workers.
TEST_F(Batch, AHangupIsIgnoredUnderNohup) {
    const std::string slow = Write("slow.wpg", Slow(2));
    Running batch({"-o", Path("out"), slow, "--scale", "2", "--report", Path("r.jsonl")}, Path("stdout"), Path("stderr"),
                  {true, true});
    ASSERT_GT(AwaitWorkerWriting(batch.pid(), Path("out"), "slow.svg"), 0);
    kill(-batch.pid(), SIGHUP);
    EXPECT_EQ(batch.Wait(), 0) << Slurp(Path("stderr"));
    EXPECT_EQ(ReadReport(Path("r.jsonl")).at(slow)["status"], "ok");
    EXPECT_TRUE(fs::exists(Path("out/slow.svg")));
}

}  // namespace
