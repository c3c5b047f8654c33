// The picture as a host receives it, passed on as it arrives: the interpreter listens to the read
// loop, keeps the graphics state (pen, brush, font, text colour, mode, rotation), gathers each
// object's calls into one drawing item, counts pages, and hands every item and every scan line to
// a PictureSink once the read call that delivered it has shown it came from the file. Nothing is
// kept that grows with the picture: one item (at most one record's points and characters), or one
// scan line, at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "convert/model/picture.h"
#include "convert/model/picture_sink.h"
#include "host/read_loop.h"

namespace vswpgconv {

struct InterpretResult {
    vswpghost::ReadOutcome read;
    size_t pages = 1;  // pages holding an item, at least 1
    Status status = Status::Ok;
    std::string error;  // one line, for a status other than Ok
};

// Reads source with the read loop (one object or scan line per read call, the end of the data
// tracked) and passes the picture to sink. maxReadCalls 0: the read loop's bound for the size.
// progress, when given, hears now and then the share of the file read.
InterpretResult Interpret(const VwRtns &rtns, vswpghost::FileSource &source, int32_t fileType, PictureSink &sink,
                          uint64_t maxReadCalls = 0, std::function<void(double)> progress = {});

}  // namespace vswpgconv
