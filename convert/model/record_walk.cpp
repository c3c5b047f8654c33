#include "convert/model/record_walk.h"

#include <algorithm>

namespace vswpgconv {

namespace {

constexpr uint8_t kEndOfData = 255;
constexpr uint32_t kFileHeaderBytes = 16;
constexpr uint32_t kDataOffsetAt = 4;
constexpr uint32_t kPaletteEntries = 256;

}  // namespace

bool BlockBytes::At(uint64_t position, uint8_t &byte) {
    if (position < start_ || position >= start_ + fill_) {
        if (!Load(position)) return false;
    }
    byte = buffer_[static_cast<size_t>(position - start_)];
    return true;
}

bool BlockBytes::Word(uint64_t position, uint16_t &word) {
    // Both bytes are read, so that a missing high byte still leaves 0xFF there.
    uint8_t low = 0xFF, high = 0xFF;
    const bool first = At(position, low);
    const bool second = At(position + 1, high);
    word = static_cast<uint16_t>(low | high << 8);
    return first && second;
}

bool BlockBytes::Load(uint64_t position) {
    fill_ = 0;
    start_ = position;
    if (failed_ || file_ == nullptr || position > UINT32_MAX) return false;
    uint32_t got = 0;
    if (file_->seek(file_, 0, static_cast<uint32_t>(position)) != 0 ||
        file_->read(file_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), &got) != 0) {
        failed_ = true;
        return false;
    }
    fill_ = std::min<uint32_t>(got, static_cast<uint32_t>(buffer_.size()));
    return fill_ != 0;
}

RecordWalk::RecordWalk(BlockFile *file, int32_t fileType) : bytes_(file) {
    if (fileType != VW_TYPE_WPG) return;
    // A header cut short is refused by the filter's open: there are no records to walk.
    uint16_t low = 0, high = 0;
    uint8_t last = 0;
    if (!bytes_.At(kFileHeaderBytes - 1, last) || !bytes_.Word(kDataOffsetAt, low) ||
        !bytes_.Word(kDataOffsetAt + 2, high)) {
        stopped_ = bytes_.failed() ? WalkStep::ReadError : WalkStep::NoRecords;
        return;
    }
    at_ = first_ = uint32_t{low} | uint32_t{high} << 16;
}

WalkStep RecordWalk::Next(RecordHead &head) {
    if (stopped_ != WalkStep::Record) return stopped_;
    auto stop = [&](WalkStep why) { return stopped_ = bytes_.failed() ? WalkStep::ReadError : why; };
    head = RecordHead();
    head.start = at_;
    uint8_t type = 0, first = 0;
    if (!bytes_.At(at_++, type)) return stop(WalkStep::EndOfFile);
    if (type == kEndOfData) return stop(WalkStep::EndOfData);
    // The length in its three forms; a header cut by the file's end is no record.
    bool whole = bytes_.At(at_++, first);
    uint64_t length = first;
    if (whole && first == 255) {
        uint16_t w = 0, v = 0;
        whole = bytes_.Word(at_, w);
        at_ += 2;
        length = w;
        if (whole && (w & 0x8000) != 0) {
            whole = bytes_.Word(at_, v);
            at_ += 2;
            length = (uint64_t{w & 0x7FFFu} << 16) + v;
        }
    }
    if (!whole) return stop(WalkStep::Truncated);
    head.type = type;
    head.headerBytes = static_cast<uint8_t>(at_ - head.start);
    head.body = at_;
    head.length = length;
    // The next record; a position no 32-bit file offset names lies past the file's end, and the
    // walk ends there once this record has been given.
    at_ += length;
    return WalkStep::Record;
}

void ReadColourMap(BlockBytes &bytes, uint64_t body, const std::function<void(uint32_t, Rgb)> &set) {
    uint16_t start = 0, count = 0;
    bytes.Word(body, start);
    bytes.Word(body + 2, count);
    // Only the triples that land in the table are read: the rest are dropped anyway.
    const uint32_t kept = start < kPaletteEntries ? std::min<uint32_t>(count, kPaletteEntries - start) : 0;
    for (uint32_t k = 0; k < kept; ++k) {
        const uint64_t at = body + 4 + 3 * uint64_t{k};
        uint8_t c[3] = {0xFF, 0xFF, 0xFF};
        for (int i = 0; i < 3; ++i) bytes.At(at + i, c[i]);
        set(start + k, {c[0], c[1], c[2]});
    }
}

}  // namespace vswpgconv
