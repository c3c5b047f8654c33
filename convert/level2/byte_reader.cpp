/*
 * Serves a file's bytes through one buffer window and reads the fields of single records out of
 * it. Seeking only sets a position; the file object is moved when a read misses the window and
 * reloads it there. A record checks each field against its own length before asking the reader.
 * Once a field fails, the record jumps to its end and later fields read as 0, so a caller can read
 * a run of fields and test for shortness once.
 */
#include "convert/level2/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace vswpgconv::level2 {

ByteReader::ByteReader(vswpghost::FileSource &source) : source_(source), file_(source.Open()) {
    if (file_ == nullptr) return;
    if (const std::optional<uint64_t> known = source.Size()) {
        size_ = *known;
        return;
    }
    // The file object is asked: its end, and the position there.
    uint32_t end = 0;
    if (file_->seek(file_, 2, 0) != 0 || file_->tell(file_, &end) != 0) failed_ = true;
    size_ = failed_ ? 0 : end;
}

ByteReader::~ByteReader() {
    if (file_ != nullptr) source_.Release(file_);
}

bool ByteReader::Load() {
    bufferStart_ = position_;
    fill_ = 0;
    if (failed_ || file_ == nullptr || position_ >= size_) return false;
    // Block positions are 32-bit: a file holds no byte beyond them.
    if (position_ > UINT32_MAX) return false;
    // A file of 40,000 bytes loads 32,768 from position 0, then 7,232 from position 32,768.
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(buffer_.size(), size_ - position_));
    uint32_t got = 0;
    if (file_->seek(file_, 0, static_cast<uint32_t>(position_)) != 0 ||
        file_->read(file_, buffer_.data(), want, &got) != 0) {
        failed_ = true;
        return false;
    }
    fill_ = std::min(got, want);
    // A file that gives fewer bytes than its size said ends there.
    if (fill_ == 0) size_ = position_;
    return fill_ != 0;
}

bool ByteReader::SlowByte(uint8_t &byte) {
    if (!Load()) return false;
    byte = buffer_[0];
    ++position_;
    return true;
}

size_t ByteReader::Read(uint8_t *out, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (position_ < bufferStart_ || position_ >= bufferStart_ + fill_) {
            if (!Load()) break;
        }
        const size_t at = static_cast<size_t>(position_ - bufferStart_);
        const size_t take = std::min<size_t>(n - done, fill_ - at);
        std::memcpy(out + done, buffer_.data() + at, take);
        done += take;
        position_ += take;
    }
    return done;
}

RecordBody::RecordBody(ByteReader &bytes, uint64_t start, uint64_t length, bool doublePrecision)
    : bytes_(bytes), at_(start), end_(start + length), double_(doublePrecision) {
    // In a file of 120 bytes, a record at 100 with length 50 ends at 120; one starting at 130 ends
    // at 130. The end never falls below the start here, so left() cannot wrap.
    if (end_ > bytes.size()) {
        cut_ = true;
        end_ = std::max(start, bytes.size());
    }
    bytes_.Seek(start);
}

bool RecordBody::Take(uint64_t n) {
    if (short_ || end_ - at_ < n) {
        short_ = true;
        at_ = end_;
        return false;
    }
    return true;
}

uint8_t RecordBody::U8() {
    uint8_t b = 0;
    if (!Take(1)) return 0;
    if (!bytes_.Byte(b)) {
        short_ = true;
        at_ = end_;
        return 0;
    }
    ++at_;
    return b;
}

uint16_t RecordBody::U16() {
    // The low half is read in a statement of its own because C++ leaves the order of the operands
    // of | open.
    const uint8_t low = U8();
    return static_cast<uint16_t>(low | U8() << 8);
}

uint32_t RecordBody::U32() {
    const uint32_t low = U16();
    return low | uint32_t{U16()} << 16;
}

double RecordBody::F48() {
    const uint16_t fraction = U16();
    const int32_t whole = S32();
    // The fraction always adds upward, also below zero: whole -2 with fraction 0x8000 gives -1.5.
    return whole + fraction / 65536.0;
}

size_t RecordBody::Bytes(uint8_t *out, size_t n) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, end_ - at_));
    const size_t got = bytes_.Read(out, take);
    at_ += got;
    if (got < n) {
        short_ = true;
        at_ = end_;
    }
    return got;
}

}  // namespace vswpgconv::level2
