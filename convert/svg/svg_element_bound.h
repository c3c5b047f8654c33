// The elements of an SVG, counted on their way to the output: a renderer refuses a document of
// more than it can hold (librsvg stops at a million), so that an SVG beyond them would be written
// for nothing. Above the bound the sink fails, as a bound, with the option that raises it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/sink/output_sink.h"

namespace vswpgconv {

class SvgElementBound : public OutputSink {
public:
    SvgElementBound(OutputSink &target, uint64_t maxElements) : target_(target), max_(maxElements) {}

protected:
    bool DoWrite(const void *data, size_t n) override;
    bool DoFlush() override;

private:
    OutputSink &target_;
    uint64_t max_;
    uint64_t elements_ = 0;
    bool afterOpen_ = false;  // the last byte written was "<"
};

}  // namespace vswpgconv
