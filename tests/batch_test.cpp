// wpgconv convert -o DIR, the batch form, run as a user runs it: which files are found and where
// their pictures go, a hostile file among good ones failing alone, --update, shards that share an
// archive, the report's fields, and the exit statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
using wpgtest::WpgBuilder;

ProgramResult Wpgconv(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {VSWPG_WPGCONV, "convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    return wpgtest::RunProgram(argv);
}

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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

// The reason `wpgconv convert FILE OUT` gives for a file it refuses: a batch says the same.
std::string SingleReason(const std::string &path, const std::string &scratchOut) {
    const ProgramResult r = Wpgconv({path, scratchOut});
    const std::string head = "wpgconv: " + path + ": ";
    if (r.status != 1 || r.err.rfind(head, 0) != 0) return "(not refused: " + r.err + ")";
    return r.err.substr(head.size(), r.err.size() - head.size() - 1);
}

std::string Text(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// The report, by input path.
std::map<std::string, json> ReadReport(const std::string &path) {
    std::map<std::string, json> byInput;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const json object = json::parse(line);  // throws, failing the test, on a line that is not JSON
        EXPECT_EQ(byInput.count(object.at("input")), 0u) << "one line per input: " << line;
        byInput[object.at("input")] = object;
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
        char pattern[] = "/tmp/wpgconv-batch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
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

// Runs wpgconv without waiting, its output into files of the test folder.
class Running {
public:
    Running(const std::vector<std::string> &args, const std::string &outFile, const std::string &errFile) {
        std::vector<std::string> argv = {VSWPG_WPGCONV, "convert"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> pointers;
        for (std::string &a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0) pid_ = -1;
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

// The worker of batch that waits on the FIFO at path (no one writes to it): a child of batch that
// sleeps in the kernel's wait for the FIFO's other end, or holds it open. -1 when there is none.
pid_t WorkerOn(pid_t batch, const std::string &path) {
    for (const auto &process : fs::directory_iterator("/proc")) {
        const std::string name = process.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = Slurp(process.path() / "stat");
        const size_t paren = stat.rfind(')');
        int parent = 0;
        char state = 0;
        if (paren == std::string::npos || std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &parent) != 2 ||
            parent != batch)
            continue;
        if (Slurp(process.path() / "wchan") == "wait_for_partner") return std::stoi(name);
        std::error_code error;
        for (const auto &fd : fs::directory_iterator(process.path() / "fd", error))
            if (fs::read_symlink(fd.path(), error) == path) return std::stoi(name);
    }
    return -1;
}

pid_t AwaitWorkerOn(pid_t batch, const std::string &path) {
    pid_t worker = -1;
    for (int i = 0; i < 1000 && worker < 0; ++i) {
        worker = WorkerOn(batch, path);
        if (worker < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return worker;
}

// A worker that crashes, a file that is not a picture and one beyond a bound, among good pictures
// and a truncated one: each fails with its reason, the others are converted, the batch ends with
// 1. The crash is a real SIGSEGV sent to the worker while it waits on a FIFO named like a picture.
TEST_F(Batch, AHostileFileFailsAloneAndTheBatchGoesOn) {
    const std::vector<std::string> good = Archive("in", 6);
    const std::string junk = Write("in/junk.wpg", NotAPicture());
    const std::string huge = Write("in/huge.wpg", BeyondABound());
    const std::string truncated = Write("in/truncated.wpg", Truncated());
    const std::string fifo = Path("crash.wpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    Running batch({"-o", Path("out"), "-j", "3", Path("in"), fifo, "--report", Path("r.jsonl"), "--max-output", "20000"},
                  Path("stdout"), Path("stderr"));
    ASSERT_GT(batch.pid(), 0);
    const pid_t worker = AwaitWorkerOn(batch.pid(), fifo);
    ASSERT_GT(worker, 0) << "no worker waits on the FIFO";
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
        {fifo, crashed}, {junk, SingleReason(junk, Path("single.svg"))}, {huge, "--max-output"}};
    for (const auto &[path, words] : reasons) {
        EXPECT_EQ(report.at(path)["status"], "failed") << path;
        EXPECT_NE(report.at(path)["reason"].get<std::string>().find(words), std::string::npos) << report.at(path);
        EXPECT_FALSE(fs::exists(report.at(path)["output"].get<std::string>())) << path;
    }
    const std::string err = Slurp(Path("stderr"));
    EXPECT_NE(err.find("6 converted, 1 partial, 3 failed, 0 skipped in "), std::string::npos) << err;
    EXPECT_NE(err.find("wpgconv: " + fifo + ": " + crashed), std::string::npos) << err;
}

// A file that takes longer than --timeout fails with the limit as its reason; the batch goes on.
TEST_F(Batch, ATimedOutFileFailsAlone) {
    const std::vector<std::string> good = Archive("in", 2);
    const std::string fifo = Path("in/slow.wpg");  // nothing ever writes to it
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ProgramResult r = Wpgconv({"-o", Path("out"), good[0], fifo, good[1], "--timeout", "0.5", "--report", Path("r.jsonl")});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto report = ReadReport(Path("r.jsonl"));
    EXPECT_EQ(report.at(fifo)["status"], "failed");
    EXPECT_EQ(report.at(fifo)["reason"], "timed out after 0.5 s");
    EXPECT_GE(report.at(fifo)["seconds"].get<double>(), 0.5);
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
        EXPECT_EQ(line.size(), line.contains("input_hex") ? 9u : 7u) << line;
    }
    EXPECT_FALSE(report.at(vector).contains("input_hex"));
    const json &v = report.at(vector);
    EXPECT_EQ(v["output"], Path("out/v.svg"));
    EXPECT_EQ(v["status"], "ok");
    EXPECT_EQ(v["reason"], "");
    EXPECT_EQ(v["input_bytes"], Vector().size());
    EXPECT_EQ(v["output_bytes"], fs::file_size(Path("out/v.svg")));
    EXPECT_EQ(report.at(junk)["output_bytes"], 0);
    EXPECT_EQ(report.at(junk)["input_bytes"], NotAPicture().size());
    EXPECT_NE(report.at(missing)["reason"].get<std::string>().find("No such file or directory"), std::string::npos);
    // The odd name is the one input whose path did not survive as it was: the byte FF became U+FFFD,
    // and the name's bytes come in hex besides.
    bool found = false;
    for (const auto &[input, line] : report)
        if (input.find("q\"b\\n\nl\xef\xbf\xbd\xc3\xa9.wpg") != std::string::npos)
            found = line["status"] == "ok" && line.contains("input_hex") &&
                    line["input_hex"].get<std::string>().ends_with("2f696e2f7122625c6e0a6cffc3a92e777067");
    EXPECT_TRUE(found);
    EXPECT_TRUE(fs::exists(odd.substr(0, odd.size() - 4).replace(odd.rfind("/in/"), 4, "/out/") + ".svg"));
    // The lines follow the sorted order of the inputs.
    std::ifstream in(Path("r.jsonl"));
    std::vector<std::string> order;
    for (std::string line; std::getline(in, line);) order.push_back(json::parse(line)["input"]);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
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
    const std::string fifo = Path("wait.wpg");  // sorted after in/: the good ones are done first
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Running batch({"-o", Path("out"), "-j", "1", Path("in"), fifo, "--report", Path("r.jsonl")}, Path("stdout"),
                  Path("stderr"));
    ASSERT_GT(AwaitWorkerOn(batch.pid(), fifo), 0);
    kill(batch.pid(), SIGTERM);
    EXPECT_EQ(batch.Wait(), 128 + SIGTERM);
    const auto report = ReadReport(Path("r.jsonl"));
    EXPECT_EQ(report.size(), 3u);
    EXPECT_EQ(report.at(fifo)["reason"], "interrupted");
    for (const std::string &path : good) EXPECT_EQ(report.at(path)["status"], "ok");
    EXPECT_EQ(FilesBelow(Path("out")), (std::set<std::string>{"p0.svg", "p1.svg"}));
    for (const std::string &file : FilesBelow(dir_)) EXPECT_EQ(file.find(".wpgconv-"), std::string::npos) << file;
}

}  // namespace
