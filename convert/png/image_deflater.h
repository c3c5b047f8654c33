// The compressed image data of a PNG (the zlib stream that its IDAT chunks carry), made from rows
// as they come. Rows are gathered in strips of about kStripBytes; each strip is filtered and
// deflated on its own, in worker threads when there are several strips, and the strips follow one
// another in the stream as independent runs of deflate blocks that end on a byte boundary (a sync
// flush: an empty stored block). The strips' checksums are combined in order, so the stream is
// one valid zlib stream whatever the number of threads, and its bytes depend only on the rows and
// the level: the strips never share a dictionary, which costs a few hundred bytes a strip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "convert/png/png_rows.h"
#include "convert/sink/spool.h"

namespace vswpgconv {

class DeflateStream;

struct DeflateSettings {
    int level = 6;  // zlib level 0-9
    FilterChoice filter = FilterChoice::None;
    size_t bytesPerPixel = 1;  // for the filters: bytes of a pixel, at least 1
    // Worker threads; 0: as many as the machine has, at most kMaxThreads. 1: all in the caller.
    unsigned threads = 0;
};

class ImageDeflater {
public:
    static constexpr size_t kStripBytes = size_t{256} << 10;
    static constexpr unsigned kMaxThreads = 8;

    // rowBytes: the bytes of an unfiltered row (without the filter byte), at least 1.
    ImageDeflater(size_t rowBytes, const DeflateSettings &settings, Spool &out);
    ImageDeflater(const ImageDeflater &) = delete;
    ImageDeflater &operator=(const ImageDeflater &) = delete;
    ~ImageDeflater();

    // The next row, rowBytes bytes. False once anything failed (error() says what).
    bool Row(const uint8_t *row);
    // Ends the stream: the last strip, then the checksum. No row may follow.
    bool Finish();

    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }

    struct Job;
    class Pool;

private:
    bool Submit(bool final);
    bool Emit(Job &job);
    bool Drain(size_t keep);
    bool Fail(std::string reason);

    size_t rowBytes_;
    DeflateSettings settings_;
    Spool &out_;
    size_t stripRows_;
    size_t maxInFlight_;
    unsigned threads_;
    std::unique_ptr<Job> current_;
    std::deque<std::unique_ptr<Job>> inFlight_;
    std::vector<std::unique_ptr<Job>> spare_;
    std::vector<uint8_t> lastRow_;
    bool haveLastRow_ = false;
    uint32_t adler_ = 1;
    bool finished_ = false;
    size_t strips_ = 0;
    std::string error_;
    std::unique_ptr<Pool> pool_;  // last: its threads stop before the jobs they may hold go
    std::unique_ptr<DeflateStream> inlineStream_;  // the caller's own, when it compresses a strip itself
};

}  // namespace vswpgconv
