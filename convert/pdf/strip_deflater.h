// A page's drawing compressed in strips. A page's /Contents may be an array of streams, which a
// viewer reads as one: each strip becomes a stream of its own, deflated as a whole zlib stream of
// its own by worker threads while the writer formats the next. A strip's bytes depend only on its
// content and the level, never on the number of threads or their timing, and at most a few strips
// a thread are in flight, so memory stays that of those strips however large the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vswpgconv {

class StripDeflater {
public:
    // The size at which the writer ends a strip at the next operator that may end one.
    static constexpr size_t kStripBytes = size_t{256} << 10;
    static constexpr unsigned kMaxThreads = 8;

    // level: libdeflate's, 1 to 12. threads: 0 as many as the machine has (at most kMaxThreads),
    // 1 every strip compressed by the caller in Push.
    StripDeflater(int level, unsigned threads);
    StripDeflater(const StripDeflater &) = delete;
    StripDeflater &operator=(const StripDeflater &) = delete;
    ~StripDeflater();

    // Starts compressing content as the next strip; content is left empty (with the capacity of
    // an earlier strip). Not while full(): Pop the oldest first. False out of memory.
    bool Push(std::string &content);
    // Whether a strip is in flight, and whether the oldest one is compressed.
    bool empty() const { return inFlight_.empty(); }
    bool full() const { return inFlight_.size() >= maxInFlight_; }
    bool ready() const;
    // The oldest strip's compressed bytes (waiting for them), swapped into out. False when its
    // compression failed; error() says why.
    bool Pop(std::vector<uint8_t> &out);
    const char *error() const { return error_; }

    struct Job;
    class Pool;

private:
    int level_;
    unsigned threads_;
    size_t maxInFlight_;
    size_t pushed_ = 0;
    std::deque<std::unique_ptr<Job>> inFlight_;
    std::vector<std::unique_ptr<Job>> spare_;
    const char *error_ = nullptr;
    struct Compressor;
    std::unique_ptr<Compressor> inline_;  // the caller's own, when it compresses a strip itself
    std::unique_ptr<Pool> pool_;          // last: its threads stop before the jobs they hold go
};

}  // namespace vswpgconv
