// The entry points of the WebAssembly module that the page (app.js) calls. The filter is linked
// in and driven through its entry table, as a host that loaded the library would; the converter
// writes into a string. The page hands the file's bytes in through input(), then asks for the
// SVG of a page (with the picture's page count) and the facts; each answer is a Reply that stays
// valid until the next call.
//
// Running out of memory cannot be caught here (the module is built without exceptions), so the
// new-handler hands it to the page, whose import throws: the call ends at once, the page reports
// what the command line says in that case, and it starts a fresh module for the next file.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/level2/level2_facts.h"
#include "convert/level2/picture_level.h"
#include "convert/page_count.h"
#include "convert/sink/output_sink.h"
#include "host/file_source.h"
#include "host/picture_facts.h"
#include "host/read_loop.h"
#include "vswpg/vswpg.h"

#define WEB_EXPORT(name) extern "C" __attribute__((export_name(name)))

// Provided by the page; never returns (it throws in JavaScript).
extern "C" [[noreturn]] __attribute__((import_module("page"), import_name("out_of_memory"))) void PageOutOfMemory();

namespace {

enum ReplyStatus : uint32_t {
    kOk = 0,       // text holds the answer
    kPartial = 1,  // text holds the answer, message the warning that the file ends early
    kFailed = 2,   // message holds the reason
};

// Read by the page from the module's memory: six 32-bit words.
struct Reply {
    uint32_t status = kOk;
    const char *text = nullptr;
    uint32_t textSize = 0;
    const char *message = nullptr;
    uint32_t messageSize = 0;
    uint32_t pages = 0;  // convert_svg: the pages of the picture (at least 1 when written)
};

struct State {
    std::vector<uint8_t> input;
    std::string text;
    std::string message;
    Reply reply;
};

State &Global() {
    static State state;
    return state;
}

const VwRtns &Rtns() {
    static const VwRtns rtns = [] {
        std::set_new_handler(&PageOutOfMemory);
        VwRtns table{};
        VwGetRtns(&table, VW_LEVEL_DO_SPECIAL);
        return table;
    }();
    return rtns;
}

const Reply *Answer(ReplyStatus status, std::string text, std::string message, size_t pages = 0) {
    State &s = Global();
    s.text = std::move(text);
    s.message = std::move(message);
    s.reply = {status, s.text.data(), static_cast<uint32_t>(s.text.size()), s.message.data(),
               static_cast<uint32_t>(s.message.size()), pages > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pages)};
    return &s.reply;
}

}  // namespace

// A buffer of size bytes for the file, replacing the one before; its address.
WEB_EXPORT("input") uint8_t *Input(uint32_t size) {
    Rtns();  // the new-handler is in place before the first large allocation
    std::vector<uint8_t> &input = Global().input;
    input.clear();
    input.shrink_to_fit();
    input.resize(size);
    return input.data();
}

// Bytes for a text the page passes in (a file name); free with release.
WEB_EXPORT("alloc") void *Alloc(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }
WEB_EXPORT("release") void Release(void *pointer) { std::free(pointer); }

// The SVG of page (1-based; 0 the first) of the file in the input buffer, as
// `wpgconv convert FILE OUT.svg --page N` writes it, and the picture's pages; or the reason it
// cannot be written.
WEB_EXPORT("convert_svg") const Reply *ConvertSvg(uint32_t page) {
    const VwRtns &rtns = Rtns();
    vswpghost::MemorySource source(Global().input);
    vswpgconv::ConvertOptions options;
    options.page = page;
    vswpgconv::StringSink sink;
    const vswpgconv::ConvertResult result = vswpgconv::Convert(rtns, source, options, sink);
    if (!result.written()) return Answer(kFailed, {}, result.message);
    return Answer(result.status == vswpgconv::Status::Partial ? kPartial : kOk, std::move(sink.text),
                  result.message, result.pages);
}

// What `wpgconv info NAME` prints for the file in the input buffer (`info --json NAME` when json
// is not 0), or info's reason for refusing it (without the "wpgconv: NAME: " before it). As info
// does, the level in the header picks the reader: the level-2 reader's facts for a level-2
// picture, the filter's for the rest.
WEB_EXPORT("facts") const Reply *Facts(const char *name, uint32_t nameSize, uint32_t json) {
    const VwRtns &rtns = Rtns();
    const std::vector<uint8_t> &input = Global().input;
    const std::string path(name, nameSize);
    vswpghost::MemorySource source(input);
    const int level = vswpgconv::PictureLevel(input.data(), input.size());
    if (const std::string why = vswpgconv::UnknownLevel(level); !why.empty()) return Answer(kFailed, {}, why);
    if (level == 2) {
        vswpgconv::Level2Facts facts;
        const vswpgconv::Level2Result read = vswpgconv::GatherLevel2Facts(source, facts);
        if (read.end != vswpgconv::Level2End::Ended) return Answer(kFailed, {}, read.error);
        return Answer(kOk, json ? vswpgconv::Level2FactsJson(path, facts) : vswpgconv::Level2FactsText(path, facts),
                      {});
    }
    const int32_t type = vswpghost::DetectFileType(input.data(), input.size());
    vswpghost::PictureFacts facts;
    const vswpghost::ReadOutcome read = vswpghost::GatherFacts(rtns, source, type, facts);
    if (read.end != vswpghost::ReadEnd::Ended) return Answer(kFailed, {}, vswpghost::ReadFailure(read));
    std::string text = json ? vswpghost::FactsJson(path, type, facts) : vswpghost::FactsText(path, type, facts);
    if (const std::optional<size_t> pages = vswpgconv::CountPages(rtns, source, type))
        text = vswpgconv::WithPages(text, *pages, json != 0);
    return Answer(kOk, std::move(text), {});
}
