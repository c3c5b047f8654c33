/*
 * Carries the writers' bytes to memory, a stream or a file descriptor. Write checks for an earlier
 * failure and the bound before the DoWrite of the concrete sink runs, and Fail records the reason
 * that makes every later Write and Flush return false. SinkStreamBuf sits in front, gathering what
 * a std::ostream receives and passing it to Write.
 */
#include "convert/sink/output_sink.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <unistd.h>

namespace vswpgconv {

namespace {

// Bytes an FdSink gathers before it writes them.
constexpr size_t kFdBuffer = 1 << 16;

}  // namespace

bool OutputSink::Write(const void *data, size_t n) {
    if (!ok()) return false;
    // Comparing with what remains avoids an overflow in written_ + n. A piece that does not fit is
    // refused whole: with 10 bytes left, a write of 12 delivers none.
    if (n > limit_ - written_) {
        Fail(limitReason_, Status::Bound);
        return false;
    }
    if (n == 0) return true;
    if (!DoWrite(data, n)) return false;
    written_ += n;
    return true;
}

bool OutputSink::Flush() { return ok() && DoFlush(); }

void OutputSink::SetLimit(uint64_t bytes, std::string reason) {
    limit_ = bytes;
    limitReason_ = std::move(reason);
}

void OutputSink::Fail(std::string reason, Status status) {
    if (!error_.empty()) return;
    // ok() is judged by error_ being empty, so an empty reason must be replaced or the failure
    // would go unnoticed.
    error_ = reason.empty() ? std::string("cannot write the output") : std::move(reason);
    status_ = status;
}

bool OstreamSink::DoWrite(const void *data, size_t n) {
    out_.write(static_cast<const char *>(data), static_cast<std::streamsize>(n));
    if (out_) return true;
    Fail(failure_);
    return false;
}

bool StringSink::DoWrite(const void *data, size_t n) {
    text.append(static_cast<const char *>(data), n);
    return true;
}

SinkStreamBuf::SinkStreamBuf(OutputSink &sink) : sink_(sink) {
    // Without room for a buffer every write goes straight to the sink.
    buffer_.reset(new (std::nothrow) char[kBufferBytes]);
    if (buffer_) setp(buffer_.get(), buffer_.get() + kBufferBytes);
}

// The result is dropped here, but the sink keeps the reason; the sink must outlive this buffer.
SinkStreamBuf::~SinkStreamBuf() { Drain(); }

bool SinkStreamBuf::Drain() {
    const size_t n = static_cast<size_t>(pptr() - pbase());
    if (n == 0) return sink_.ok();
    // Emptied before the write, so bytes that failed are not sent again; setp moves only the
    // pointers and leaves the data in place.
    setp(pbase(), epptr());
    return sink_.Write(pbase(), n);
}

// Moves the bytes into the sink without calling its Flush, so an FdSink may still hold them
// afterwards.
int SinkStreamBuf::sync() { return Drain() ? 0 : -1; }

SinkStreamBuf::int_type SinkStreamBuf::overflow(int_type ch) {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    // Without a buffer both pointers are null and equal, and the character goes straight to the
    // sink.
    if (pptr() != epptr()) {
        *pptr() = c;
        pbump(1);
        return ch;
    }
    return sink_.Write(&c, 1) ? ch : traits_type::eof();
}

std::streamsize SinkStreamBuf::xsputn(const char *s, std::streamsize n) {
    const size_t size = static_cast<size_t>(n);
    if (size <= static_cast<size_t>(epptr() - pptr())) {
        if (size != 0) std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
        return n;
    }
    // What was gathered goes first to keep the order: with 30000 bytes held and 5000 arriving, the
    // 30000 are sent and the 5000 start the 32768-byte buffer anew.
    if (!Drain()) return 0;
    if (size < kBufferBytes && buffer_) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
        return n;
    }
    return sink_.Write(s, size) ? n : 0;
}

// Writes nothing, so bytes still in buffer_ are lost unless Flush was called before.
FdSink::~FdSink() = default;

bool FdSink::DoWrite(const void *data, size_t n) {
    if (buffer_.size() + n > kFdBuffer && !Drain()) return false;
    // Large pieces go straight through, uncopied.
    if (n >= kFdBuffer) return WriteAll(static_cast<const char *>(data), n);
    buffer_.append(static_cast<const char *>(data), n);
    return true;
}

bool FdSink::DoFlush() { return Drain(); }

bool FdSink::Drain() {
    if (!WriteAll(buffer_.data(), buffer_.size())) return false;
    buffer_.clear();
    return true;
}

bool FdSink::WriteAll(const char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        // write may take only part of the data, so the loop resumes after what was taken; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(std::strerror(errno));
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace vswpgconv
