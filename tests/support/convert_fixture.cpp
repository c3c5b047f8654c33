/*
 * Converts WPG bytes in memory and returns the result beside whatever text the sink took. The
 * overloads with a format, page and scale only fill the options and forward, so each path ends in
 * ConvertInto, which owns the entry table and source for one call. The working palette is
 * process-wide state shared with the filter.
 */
#include "convert_fixture.h"

#include <gtest/gtest.h>

#include "host/file_source.h"
#include "reader/palette.h"

namespace wpgtest {

vswpgconv::ConvertResult ConvertInto(const Bytes &file, const vswpgconv::ConvertOptions &options,
                                     vswpgconv::OutputSink &sink) {
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpg::ResetPalette();
    vswpghost::MemorySource source(file);
    const vswpgconv::ConvertResult result = vswpgconv::Convert(rtns, source, options, sink);
    vswpg::ResetPalette();
    return result;
}

Converted ConvertBytes(const Bytes &file, const vswpgconv::ConvertOptions &options) {
    vswpgconv::StringSink sink;
    Converted c;
    c.result = ConvertInto(file, options, sink);
    c.out = std::move(sink.text);
    return c;
}

Converted ConvertBytes(const Bytes &file, vswpgconv::Format format, size_t page, double scale) {
    vswpgconv::ConvertOptions options;
    options.format = format;
    options.page = page;
    options.scale = scale;
    return ConvertBytes(file, options);
}

std::string Output(const Bytes &file, const vswpgconv::ConvertOptions &options) {
    Converted c = ConvertBytes(file, options);
    // EXPECT does not stop the test, so after a failure the caller still gets the partial text.
    EXPECT_TRUE(c.result.written()) << c.result.message;
    // A member of a local is not moved implicitly on return, hence the explicit move.
    return std::move(c.out);
}

std::string Output(const Bytes &file, vswpgconv::Format format, size_t page, double scale) {
    vswpgconv::ConvertOptions options;
    options.format = format;
    options.page = page;
    options.scale = scale;
    return Output(file, options);
}

}  // namespace wpgtest
