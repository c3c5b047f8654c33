// Where the converter's writers put their bytes: in order, through one small interface, so that a
// file, standard output, a pipe to a worker or a string in a test are all the same to a writer.
// A sink keeps the first failure in the system's words and fails every later write, so a writer
// may go on writing and look once at the end. A sink may carry a bound on the bytes it takes: the
// output bound of the converter, which the user can raise. A failure is an output failure unless
// whoever fails the sink says otherwise (the bound is a bound).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "convert/model/status.h"

namespace vswpgconv {

class OutputSink {
public:
    OutputSink() = default;
    OutputSink(const OutputSink &) = delete;
    OutputSink &operator=(const OutputSink &) = delete;
    virtual ~OutputSink() = default;

    // Takes n bytes; false once any write has failed or the bound is passed.
    bool Write(const void *data, size_t n);
    bool Put(std::string_view text) { return Write(text.data(), text.size()); }

    // Hands what is buffered on; false when that (or anything before) failed.
    bool Flush();

    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    Status status() const { return status_; }
    uint64_t written() const { return written_; }

    // At most bytes in all; a write beyond fails with reason, as a bound.
    void SetLimit(uint64_t bytes, std::string reason);
    // Fails the sink from outside (a writer that gave up); the first reason and status stay.
    void Fail(std::string reason, Status status = Status::OutputFailed);

protected:
    // Both set the reason through Fail when they return false.
    virtual bool DoWrite(const void *data, size_t n) = 0;
    virtual bool DoFlush() { return true; }

private:
    std::string error_;
    Status status_ = Status::Ok;
    uint64_t written_ = 0;
    uint64_t limit_ = UINT64_MAX;
    std::string limitReason_;
};

// Everything in memory: tests, the browser page.
class StringSink : public OutputSink {
public:
    std::string text;

protected:
    bool DoWrite(const void *data, size_t n) override;
};

// A file descriptor the sink does not own, written through a buffer of its own. Errors carry the
// system's words ("No space left on device").
class FdSink : public OutputSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    ~FdSink() override;

protected:
    bool DoWrite(const void *data, size_t n) override;
    bool DoFlush() override;

private:
    bool Drain();
    bool WriteAll(const char *data, size_t size);

    int fd_;
    std::string buffer_;
};

// A std::ostream as a sink, for a writer that puts its bytes into a stream: a failure of the stream
// is the sink's, in the words given.
class OstreamSink : public OutputSink {
public:
    OstreamSink(std::ostream &out, std::string failure) : out_(out), failure_(std::move(failure)) {}

protected:
    bool DoWrite(const void *data, size_t n) override;

private:
    std::ostream &out_;
    std::string failure_;
};

// A stream buffer over a sink, for what writes to a std::ostream: the sink keeps the reason of a
// failure, which the stream's state does not. Small writes gather in a buffer of its own, which
// goes on to the sink when full, on the stream's flush and at the end: a writer's many short
// pieces cost one sink write a buffer.
class SinkStreamBuf : public std::streambuf {
public:
    explicit SinkStreamBuf(OutputSink &sink);
    SinkStreamBuf(const SinkStreamBuf &) = delete;
    SinkStreamBuf &operator=(const SinkStreamBuf &) = delete;
    ~SinkStreamBuf() override;

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char *s, std::streamsize n) override;
    int sync() override;

private:
    static constexpr size_t kBufferBytes = size_t{1} << 15;
    bool Drain();

    OutputSink &sink_;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace vswpgconv
