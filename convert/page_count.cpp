#include "convert/page_count.h"

#include "convert/model/interpreter.h"
#include "convert/model/picture_sink.h"

namespace vswpgconv {

namespace {

// Draws nothing: only the count at the end is kept.
class PageCounter : public PictureSink {
public:
    bool Begin(const Picture &) override { return true; }
    // A page that holds only a bitmap is a page for the writers too.
    bool TakesBitmaps() const override { return true; }
    bool End(size_t pages) override {
        pages_ = pages;
        return true;
    }
    std::optional<size_t> pages_;
};

}  // namespace

std::optional<size_t> CountPages(const VwRtns &rtns, vswpghost::FileSource &source, int32_t type) {
    PageCounter counter;
    const InterpretResult read = Interpret(rtns, source, type, counter);
    if (read.status != Status::Ok) return std::nullopt;
    return read.pages;
}

std::string WithPages(const std::string &described, size_t pages, bool json) {
    const std::string count = std::to_string(pages);
    if (!json) return described + "pages:       " + count + "\n";
    // One object on one line: the count goes in before its closing brace.
    const size_t close = described.rfind('}');
    if (close == std::string::npos) return described;
    return described.substr(0, close) + ", \"pages\": " + count + described.substr(close);
}

}  // namespace vswpgconv
