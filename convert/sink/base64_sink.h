// An output sink that writes what it takes as base64 (the standard alphabet, with padding, no line
// breaks) into another sink: how the SVG writer puts a PNG into a data URI while the PNG is being
// made, without holding it. Finish writes the last group; the target keeps the first failure of
// either side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/sink/output_sink.h"

namespace vswpgconv {

class Base64Sink : public OutputSink {
public:
    explicit Base64Sink(OutputSink &target) : target_(target) {}

    // Writes the one or two bytes still held, padded; nothing may be written after.
    bool Finish();

protected:
    bool DoWrite(const void *data, size_t n) override;
    bool DoFlush() override;

private:
    bool Send(const char *text, size_t n);

    OutputSink &target_;
    uint8_t held_[2] = {0, 0};
    size_t heldCount_ = 0;
    bool finished_ = false;
};

}  // namespace vswpgconv
