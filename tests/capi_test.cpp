// libvswpgconv.so through its C interface only: it answers as wpgconv does (the same status, exit
// status and line, the same bytes), checks options in wpgconv's words, writes files wpgconv's safe
// way, hands out the very pixels of the PNG, keeps the colours of one picture out of the next and
// converts separate pictures in separate threads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "png_decode.h"
#include "run_program.h"
#include "vswpg/convert.h"
#include "wpg_builder.h"

namespace {

using wpgtest::Bytes;
using wpgtest::WpgBuilder;

const std::string kSample = std::string(VSWPG_SOURCE_DIR) + "/samples/sample.wpg";
const std::string kBitmap = std::string(VSWPG_SOURCE_DIR) + "/samples/bitmap.wpg";

struct PictureFree {
    void operator()(vswpg_picture *p) const { vswpg_close(p); }
};
struct OptionsFree {
    void operator()(vswpg_options *o) const { vswpg_options_free(o); }
};
using Picture = std::unique_ptr<vswpg_picture, PictureFree>;
using Options = std::unique_ptr<vswpg_options, OptionsFree>;

// The drawing's caches go back at the end of each test's process, for the leak checker.
class ReleaseCaches : public ::testing::Environment {
public:
    void TearDown() override { vswpg_release_caches(); }
};
const ::testing::Environment *const kReleaseCaches = ::testing::AddGlobalTestEnvironment(new ReleaseCaches);

Picture Open(const std::string &path) { return Picture(vswpg_open_file(path.c_str())); }
Picture Open(const Bytes &bytes, const char *name = "mem.wpg") {
    return Picture(vswpg_open_memory(bytes.data(), bytes.size(), name));
}

// Options from name=value pairs; a test failure for one refused.
Options Make(const std::vector<std::pair<std::string, std::string>> &pairs) {
    Options options(vswpg_options_new());
    for (const auto &[name, value] : pairs)
        EXPECT_EQ(vswpg_options_set(options.get(), name.c_str(), value.c_str()), VSWPG_OK)
            << name << "=" << value << ": " << vswpg_options_error(options.get());
    return options;
}

struct Output {
    vswpg_status status;
    std::string bytes;
};

Output ToMemory(vswpg_picture *picture, const vswpg_options *options) {
    void *data = nullptr;
    size_t size = 0;
    const vswpg_status status = vswpg_convert_to_memory(picture, options, &data, &size);
    Output out{status, data != nullptr ? std::string(static_cast<const char *>(data), size) : std::string()};
    vswpg_free(data);
    return out;
}

wpgtest::ProgramResult Wpgconv(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {VSWPG_WPGCONV};
    argv.insert(argv.end(), args.begin(), args.end());
    return wpgtest::RunProgram(argv);
}

bool Exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The sample cut short: what the file holds is drawn, with a warning.
Bytes Cut(size_t keep) {
    Bytes bytes = wpgtest::SlurpBytes(kSample);
    bytes.resize(keep);
    return bytes;
}

// Every way a conversion ends, through the library and through wpgconv on the same file and
// options: the same exit status, and the library's message is wpgconv's line after "wpgconv: ".
TEST(CApi, AnswersAsWpgconvDoes) {
    wpgtest::TempFolder dir;
    const std::string cut = dir.Write("cut.wpg", Cut(140));
    const std::string junk = dir.Write("junk.wpg", Bytes(64, 'x'));
    const std::string locked = dir.Write("locked.wpg", WpgBuilder().protection(1).start(100, 100).line(0, 0, 9, 9)
                                                           .end().endOfData().bytes());
    const std::string empty = dir.Write("empty.wpg", WpgBuilder().start(100, 100).end().endOfData().bytes());
    struct Case {
        std::string input, out;
        std::vector<std::pair<std::string, std::string>> options;
        vswpg_status status;
    } cases[] = {
        {kSample, "ok.png", {}, VSWPG_OK},
        {kSample, "page.svg", {{"page", "2"}}, VSWPG_NO_SUCH_PAGE},
        {kSample, "bound.png", {{"max-pixels", "100"}}, VSWPG_BOUND},
        {cut, "cut.svg", {}, VSWPG_PARTIAL},
        {cut, "strict.svg", {{"strict", "1"}}, VSWPG_TRUNCATED},
        {junk, "junk.svg", {}, VSWPG_NO_PICTURE},
        {locked, "locked.svg", {}, VSWPG_REFUSED},
        {empty, "empty.pdf", {}, VSWPG_NO_PICTURE},
        {dir.Path("missing.wpg"), "missing.svg", {}, VSWPG_UNREADABLE},
        {kSample, "picture.wpg", {{"format", "svg"}}, VSWPG_USAGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.out);
        const Picture picture = Open(c.input);
        const Options options = Make(c.options);
        const std::string out = dir.Path("api-" + c.out);
        const vswpg_status status = vswpg_convert_to_file(picture.get(), options.get(), out.c_str());
        EXPECT_EQ(status, c.status) << vswpg_message(picture.get());
        EXPECT_EQ(vswpg_status_of(picture.get()), status);

        std::vector<std::string> args = {"convert", c.input, dir.Path("cli-" + c.out)};
        for (const auto &[name, value] : c.options) {
            args.push_back("--" + name);
            if (name != "strict") args.push_back(value);
        }
        const wpgtest::ProgramResult cli = Wpgconv(args);
        EXPECT_EQ(vswpg_exit_status(status), cli.status) << cli.err;
        // The two OUTs differ only in their prefix.
        const auto same = [&](std::string text, const std::string &prefix) {
            for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.replace(at, prefix.size(), "OUT-");
            return text;
        };
        const std::string said = same(vswpg_message(picture.get()), dir.Path("api-"));
        const std::string line = same(cli.err.substr(0, cli.err.find('\n')), dir.Path("cli-"));
        if (status == VSWPG_OK) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ("wpgconv: " + said, line);
        }
        // Written only when wpgconv writes it too, and then with the same bytes.
        EXPECT_EQ(Exists(out), Exists(dir.Path("cli-" + c.out)));
        if (Exists(out)) {
            EXPECT_EQ(wpgtest::Slurp(out), wpgtest::Slurp(dir.Path("cli-" + c.out)));
        }
    }
}

// Into memory, every format comes out as wpgconv writes it; from bytes as from the path.
TEST(CApi, MemoryHoldsWhatTheFileWould) {
    wpgtest::TempFolder dir;
    const Bytes bytes = wpgtest::SlurpBytes(kSample);
    for (const char *format : {"svg", "png", "pdf"}) {
        SCOPED_TRACE(format);
        const std::string cli = dir.Path(std::string("cli.") + format);
        ASSERT_EQ(Wpgconv({"convert", kSample, cli, "--width", "300", "--background", "none"}).status, 0);
        const Options options = Make({{"format", format}, {"width", "300"}, {"background", "none"}});
        const Picture fromPath = Open(kSample);
        const Picture fromBytes = Open(bytes);
        const Output a = ToMemory(fromPath.get(), options.get());
        const Output b = ToMemory(fromBytes.get(), options.get());
        ASSERT_EQ(a.status, VSWPG_OK) << vswpg_message(fromPath.get());
        EXPECT_EQ(a.bytes, wpgtest::Slurp(cli));
        EXPECT_EQ(b.bytes, a.bytes);
    }
}

TEST(CApi, MemoryNeedsAFormatAndGivesNothingOnFailure) {
    const Picture picture = Open(kSample);
    void *data = reinterpret_cast<void *>(1);
    size_t size = 7;
    EXPECT_EQ(vswpg_convert_to_memory(picture.get(), nullptr, &data, &size), VSWPG_USAGE);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(std::string(vswpg_message(picture.get())).find("format"), std::string::npos);
    const Options options = Make({{"format", "png"}, {"max-pixels", "10"}});
    const Output out = ToMemory(picture.get(), options.get());
    EXPECT_EQ(out.status, VSWPG_BOUND);
    EXPECT_EQ(out.bytes, "");
}

// A value is checked when set, in wpgconv's words, against what is set already; a refused one
// leaves the options as they were, and NULL takes an option away.
TEST(CApi, OptionsAreCheckedWhenSet) {
    const Options options(vswpg_options_new());
    struct Case {
        const char *name, *value, *error;
    } refused[] = {
        {"scale", "0", "--scale needs a number above 0 and at most 100, not '0'"},
        {"dpi", "96000", "--dpi needs a whole number from 1 to 9600, not '96000'"},
        {"format", "gif", "--format takes svg, png or pdf, not 'gif'"},
        {"page", "first", "--page needs a page number from 1, not 'first'"},
        {"max-pixels", "0", "--max-pixels needs a whole number above 0, not '0'"},
        {"strict", "yes", "strict takes 1 or 0, not 'yes'"},
        {"threads", "-1", "threads needs a whole number from 0 to 1024, not '-1'"},
        {"colour", "red", "unknown option 'colour'"},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(vswpg_options_set(options.get(), c.name, c.value), VSWPG_USAGE) << c.name;
        EXPECT_STREQ(vswpg_options_error(options.get()), c.error);
    }
    ASSERT_EQ(vswpg_options_set(options.get(), "scale", "2"), VSWPG_OK);
    EXPECT_STREQ(vswpg_options_error(options.get()), "");
    EXPECT_EQ(vswpg_options_set(options.get(), "dpi", "300"), VSWPG_USAGE);
    EXPECT_STREQ(vswpg_options_error(options.get()), "--scale and --dpi exclude each other");
    ASSERT_EQ(vswpg_options_set(options.get(), "scale", nullptr), VSWPG_OK);
    EXPECT_EQ(vswpg_options_set(options.get(), "dpi", "300"), VSWPG_OK);

    // What was refused was not kept: the scale is still 1 at 300 dpi's 3.125.
    ASSERT_EQ(vswpg_options_set(options.get(), "format", "png"), VSWPG_OK);
    const Picture picture = Open(kSample);
    const wpgtest::DecodedPng png = wpgtest::DecodePng(ToMemory(picture.get(), options.get()).bytes);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 1200u);  // 4 inches at 300 pixels an inch
}

TEST(CApi, FactsAreInfos) {
    for (const std::string &path : {kSample, kBitmap}) {
        SCOPED_TRACE(path);
        const Picture picture = Open(path);
        const wpgtest::ProgramResult json = Wpgconv({"info", "--json", path});
        const wpgtest::ProgramResult text = Wpgconv({"info", path});
        ASSERT_EQ(json.status, 0);
        EXPECT_EQ(vswpg_info_json(picture.get()), json.out);
        EXPECT_EQ(vswpg_info_text(picture.get()), text.out);
    }
    const Picture vector = Open(kSample);
    vswpg_facts facts{};
    facts.size = sizeof facts;
    ASSERT_EQ(vswpg_info(vector.get(), &facts), VSWPG_OK);
    EXPECT_EQ(facts.level, 1);
    EXPECT_EQ(facts.file_type, 1507);
    EXPECT_EQ(facts.bitmap, 0);
    EXPECT_EQ(facts.width, 4800);
    EXPECT_EQ(facts.height, 3600);
    EXPECT_EQ(facts.units_x, 1200u);
    EXPECT_EQ(facts.pages, 1u);

    const Picture bitmap = Open(kBitmap);
    ASSERT_EQ(vswpg_info(bitmap.get(), &facts), VSWPG_OK);
    EXPECT_EQ(facts.bitmap, 1);
    EXPECT_EQ(facts.width, 16);
    EXPECT_EQ(facts.height, 8);
    EXPECT_EQ(facts.bits_per_pixel, 8u);
    EXPECT_EQ(facts.units_x, 0u);

    // A caller built with a shorter struct gets only what its size holds.
    unsigned char shorter[offsetof(vswpg_facts, bitmap) + 8];
    std::memset(shorter, 0xAB, sizeof shorter);
    vswpg_facts head{};
    head.size = offsetof(vswpg_facts, bitmap);
    std::memcpy(shorter, &head, sizeof head.size);
    ASSERT_EQ(vswpg_info(vector.get(), reinterpret_cast<vswpg_facts *>(shorter)), VSWPG_OK);
    vswpg_facts got{};
    std::memcpy(&got, shorter, offsetof(vswpg_facts, bitmap));
    EXPECT_EQ(got.level, 1);
    EXPECT_EQ(got.file_type, 1507);
    for (size_t i = offsetof(vswpg_facts, bitmap); i < sizeof shorter; ++i) EXPECT_EQ(shorter[i], 0xAB) << i;
}

// A picture that cannot be opened says so at once and at every later call; nothing is handed out.
TEST(CApi, AnUnopenedPictureKeepsItsReason) {
    const Picture missing = Open(std::string("/nonexistent/pic.wpg"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(vswpg_status_of(missing.get()), VSWPG_UNREADABLE);
    const std::string reason = "/nonexistent/pic.wpg: cannot open the file: No such file or directory";
    EXPECT_EQ(vswpg_message(missing.get()), reason);
    EXPECT_EQ(vswpg_info_json(missing.get()), nullptr);
    uint8_t *pixels = nullptr;
    uint32_t width = 1, height = 1;
    size_t stride = 1;
    EXPECT_EQ(vswpg_render_rgba(missing.get(), nullptr, &pixels, &width, &height, &stride), VSWPG_UNREADABLE);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(vswpg_message(missing.get()), reason);

    const Picture junk = Open(Bytes(3, 0), nullptr);
    EXPECT_EQ(vswpg_info_json(junk.get()), nullptr);
    EXPECT_EQ(std::string(vswpg_message(junk.get())).rfind("-: ", 0), 0u) << vswpg_message(junk.get());
    EXPECT_EQ(vswpg_status_of(nullptr), VSWPG_USAGE);
}

// OUT that is the picture itself, or any WPG picture, is refused before anything is written; a
// conversion that fails leaves a file already at OUT as it was.
TEST(CApi, FilesAreWrittenWhole) {
    wpgtest::TempFolder dir;
    const std::string input = dir.Write("in.wpg", wpgtest::SlurpBytes(kSample));
    const Picture picture = Open(input);
    const Options svg = Make({{"format", "svg"}});
    EXPECT_EQ(vswpg_convert_to_file(picture.get(), svg.get(), input.c_str()), VSWPG_USAGE);
    EXPECT_EQ(vswpg_message(picture.get()), input + ": is the input file itself: the picture would be overwritten");
    EXPECT_EQ(wpgtest::SlurpBytes(input), wpgtest::SlurpBytes(kSample));
    const std::string other = dir.Write("other.svg", wpgtest::SlurpBytes(kSample));  // a picture by its bytes
    EXPECT_EQ(vswpg_convert_to_file(picture.get(), svg.get(), other.c_str()), VSWPG_USAGE);

    const std::string kept = dir.WriteText("kept.png", "the user's own");
    const Options bound = Make({{"max-pixels", "10"}});
    EXPECT_EQ(vswpg_convert_to_file(picture.get(), bound.get(), kept.c_str()), VSWPG_BOUND);
    EXPECT_EQ(wpgtest::Slurp(kept), "the user's own");
    EXPECT_EQ(vswpg_convert_to_file(picture.get(), nullptr, kept.c_str()), VSWPG_OK);
    EXPECT_EQ(wpgtest::Slurp(kept).substr(1, 3), "PNG");
    // Nothing but OUT is left in the folder: no temporary file.
    EXPECT_EQ(vswpg_convert_to_file(picture.get(), nullptr, dir.Path("x.gif").c_str()), VSWPG_USAGE);
    EXPECT_FALSE(Exists(dir.Path("x.gif")));
}

// The pixels are those of the PNG of the same options, rows top down; with no background the
// ground is transparent.
TEST(CApi, PixelsAreThePngs) {
    for (const std::string &path : {kSample, kBitmap}) {
        SCOPED_TRACE(path);
        const Picture picture = Open(path);
        const Options options = Make({{"format", "png"}, {"width", "200"}, {"background", "none"}});
        const wpgtest::DecodedPng png = wpgtest::DecodePng(ToMemory(picture.get(), options.get()).bytes);
        ASSERT_TRUE(png.ok) << png.error;
        uint8_t *pixels = nullptr;
        uint32_t width = 0, height = 0;
        size_t stride = 0;
        ASSERT_EQ(vswpg_render_rgba(picture.get(), options.get(), &pixels, &width, &height, &stride), VSWPG_OK)
            << vswpg_message(picture.get());
        EXPECT_EQ(width, png.width);
        EXPECT_EQ(height, png.height);
        EXPECT_EQ(stride, size_t{width} * 4);
        EXPECT_TRUE(std::equal(png.rgba.begin(), png.rgba.end(), pixels));
        if (path == kSample) {
            EXPECT_EQ(pixels[3], 0) << "the top left corner is not transparent";
        }
        vswpg_free(pixels);
    }
}

// A colour map after the first drawing record changes the filter's working palette, in which the
// colours of a picture without one are looked up; the next picture is still drawn with the default
// palette, as by wpgconv in a process of its own.
TEST(CApi, OnePicturesColoursStayItsOwn) {
    wpgtest::TempFolder dir;
    // Line attributes: solid, colour 1, width 10.
    const wpgtest::Body pen = wpgtest::Body().u8(1).u8(1).u16(10);
    const Bytes recolours = WpgBuilder().start(200, 200).line(0, 0, 200, 200)
                                .colorMap(0, std::vector<uint32_t>(256, 0x00FF00)).line(0, 200, 200, 0)
                                .end().endOfData().bytes();
    const std::string plain = dir.Write("plain.wpg", WpgBuilder().start(200, 200).record(2, pen)
                                                         .line(0, 0, 200, 200).end().endOfData().bytes());
    ASSERT_EQ(Wpgconv({"convert", plain, dir.Path("alone.svg")}).status, 0);
    const Options svg = Make({{"format", "svg"}});
    const Picture other = Open(recolours);
    ASSERT_EQ(ToMemory(other.get(), svg.get()).status, VSWPG_OK) << vswpg_message(other.get());
    const Picture picture = Open(plain);
    EXPECT_EQ(ToMemory(picture.get(), svg.get()).bytes, wpgtest::Slurp(dir.Path("alone.svg")));
}

// Separate pictures in separate threads come out as each does alone (ThreadSanitizer runs this).
TEST(CApi, SeparatePicturesConvertInThreads) {
    const Bytes bytes = wpgtest::SlurpBytes(kSample);
    struct Job {
        std::string format;
        std::string alone;
    };
    std::vector<Job> jobs = {{"png", ""}, {"svg", ""}, {"pdf", ""}, {"png", ""}};
    for (Job &job : jobs) {
        const Picture picture = Open(bytes);
        job.alone = ToMemory(picture.get(), Make({{"format", job.format}, {"threads", "2"}}).get()).bytes;
        ASSERT_FALSE(job.alone.empty());
    }
    wpgtest::TempFolder dir;
    std::vector<std::string> together(jobs.size() * 2);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < together.size(); ++i)
        threads.emplace_back([&, i] {
            const Picture picture = i % 2 ? Open(kSample) : Open(bytes);
            const Options options = Make({{"format", jobs[i / 2].format}, {"threads", "2"}});
            together[i] = ToMemory(picture.get(), options.get()).bytes;
            const std::string file = dir.Path("out-" + std::to_string(i));
            EXPECT_EQ(vswpg_convert_to_file(picture.get(), options.get(), file.c_str()), VSWPG_OK);
            EXPECT_EQ(wpgtest::Slurp(file), together[i]);
            uint8_t *pixels = nullptr;
            uint32_t width = 0, height = 0;
            size_t stride = 0;
            EXPECT_EQ(vswpg_render_rgba(picture.get(), options.get(), &pixels, &width, &height, &stride), VSWPG_OK);
            vswpg_free(pixels);
        });
    for (std::thread &t : threads) t.join();
    for (size_t i = 0; i < together.size(); ++i) EXPECT_EQ(together[i], jobs[i / 2].alone) << i;
}

TEST(CApi, StatusesHaveNamesAndExitStatuses) {
    EXPECT_STREQ(vswpg_status_name(VSWPG_NO_SUCH_PAGE), "no such page");
    EXPECT_STREQ(vswpg_status_name(static_cast<vswpg_status>(99)), "unknown");
    EXPECT_EQ(vswpg_exit_status(VSWPG_PARTIAL), 0);
    EXPECT_EQ(vswpg_exit_status(VSWPG_USAGE), 2);
    EXPECT_EQ(vswpg_exit_status(VSWPG_OUTPUT_FAILED), 1);
    EXPECT_STREQ(vswpg_version(), "0.1.0");
}

}  // namespace
