#include "convert_fixture.h"

#include <gtest/gtest.h>

#include "convert/sink/output_sink.h"
#include "host/file_source.h"
#include "reader/palette.h"

namespace wpgtest {

Converted ConvertBytes(const Bytes &file, const vswpgconv::ConvertOptions &options) {
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpg::ResetPalette();
    vswpghost::MemorySource source(file);
    vswpgconv::StringSink sink;
    Converted c;
    c.result = vswpgconv::Convert(rtns, source, options, sink);
    c.out = std::move(sink.text);
    vswpg::ResetPalette();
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
    EXPECT_TRUE(c.result.written()) << c.result.message;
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
