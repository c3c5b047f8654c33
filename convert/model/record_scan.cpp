#include "convert/model/record_scan.h"

#include <algorithm>
#include <array>

#include "vswpg/vswpg.h"

namespace vswpgconv {

namespace {

constexpr uint8_t kEndOfData = 255;
constexpr uint8_t kEndRecordType = 16;  // closes a page
constexpr uint32_t kFileHeaderBytes = 16;
constexpr uint32_t kDataOffsetAt = 4;
constexpr uint32_t kBoxWords = 5;        // type 20: angle, left, bottom, right, top
constexpr uint32_t kBitmapFieldWords = 5;  // width, height, depth, two resolutions

// Bytes of a BlockFile at any position, through one 4096-byte block. Positions are 64-bit here:
// a length may point beyond what a 32-bit file position names, which is the file's end.
class BlockBytes {
public:
    explicit BlockBytes(BlockFile *file) : file_(file) {}

    // The byte at position, or none past the file's end (or after a failed read).
    bool At(uint64_t position, uint8_t &byte) {
        if (position < start_ || position >= start_ + fill_) {
            if (!Load(position)) return false;
        }
        byte = buffer_[static_cast<size_t>(position - start_)];
        return true;
    }

    // A little-endian 16-bit word; bytes past the file's end read as 0xFF, as the filter reads
    // them. False when a byte was missing.
    bool Word(uint64_t position, uint16_t &word) {
        // Both bytes are read, so that a missing high byte still leaves 0xFF there.
        uint8_t low = 0xFF, high = 0xFF;
        const bool first = At(position, low);
        const bool second = At(position + 1, high);
        const bool whole = first && second;
        word = static_cast<uint16_t>(low | high << 8);
        return whole;
    }

    bool failed() const { return failed_; }

private:
    bool Load(uint64_t position) {
        fill_ = 0;
        start_ = position;
        if (failed_ || position > UINT32_MAX) return false;
        uint32_t got = 0;
        if (file_->seek(file_, 0, static_cast<uint32_t>(position)) != 0 ||
            file_->read(file_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), &got) != 0) {
            failed_ = true;
            return false;
        }
        fill_ = std::min<uint32_t>(got, static_cast<uint32_t>(buffer_.size()));
        return fill_ != 0;
    }

    BlockFile *file_;
    std::array<uint8_t, 4096> buffer_{};
    uint64_t start_ = 0;
    uint32_t fill_ = 0;
    bool failed_ = false;
};

// The bitmap's fields from the body at position (type 20's box first).
void ReadFields(BlockBytes &bytes, uint64_t body, BitmapRecordInfo &info) {
    uint16_t w[kBoxWords + kBitmapFieldWords] = {};
    const uint32_t box = info.type == kPlacedBitmapRecordType ? kBoxWords : 0;
    bool inFile = true;
    for (uint32_t i = 0; i < box + kBitmapFieldWords; ++i) inFile = bytes.Word(body + 2 * i, w[i]) && inFile;
    if (box != 0) {
        info.angle = static_cast<int16_t>(w[0]);
        info.left = static_cast<int16_t>(w[1]);
        info.bottom = static_cast<int16_t>(w[2]);
        info.right = static_cast<int16_t>(w[3]);
        info.top = static_cast<int16_t>(w[4]);
    }
    info.width = w[box];
    info.height = w[box + 1];
    info.depth = w[box + 2];
    info.xResolution = w[box + 3];
    info.yResolution = w[box + 4];
    info.fieldsInRecord = inFile && info.length >= 2 * (box + kBitmapFieldWords);
}

RecordScan Walk(BlockFile *file, int32_t fileType, const RecordScanLimits &limits) {
    RecordScan scan;
    BlockBytes bytes(file);
    uint64_t at = 0;
    if (fileType == VW_TYPE_WPG) {
        // A header cut short is refused by the filter's open: there are no records to walk.
        uint16_t low = 0, high = 0;
        uint8_t last = 0;
        if (!bytes.At(kFileHeaderBytes - 1, last) || !bytes.Word(kDataOffsetAt, low) ||
            !bytes.Word(kDataOffsetAt + 2, high)) {
            scan.end = bytes.failed() ? ScanEnd::ReadError : ScanEnd::NoRecords;
            return scan;
        }
        at = uint32_t{low} | uint32_t{high} << 16;
    }
    scan.firstRecord = static_cast<uint32_t>(at);
    uint32_t page = 0;
    uint64_t drawing = 0;
    for (;;) {
        if (scan.records == limits.maxRecords) {
            scan.end = ScanEnd::RecordLimit;
            return scan;
        }
        const uint64_t start = at;
        uint8_t type = 0, first = 0;
        if (!bytes.At(at++, type)) {
            scan.end = bytes.failed() ? ScanEnd::ReadError : ScanEnd::EndOfFile;
            return scan;
        }
        if (type == kEndOfData) {
            scan.end = ScanEnd::EndOfData;
            return scan;
        }
        // The length in its three forms; a header cut by the file's end is no record.
        bool whole = bytes.At(at++, first);
        uint64_t length = first;
        if (whole && first == 255) {
            uint16_t w = 0, v = 0;
            whole = bytes.Word(at, w);
            at += 2;
            length = w;
            if (whole && (w & 0x8000) != 0) {
                whole = bytes.Word(at, v);
                at += 2;
                length = (uint64_t{w & 0x7FFFu} << 16) + v;
            }
        }
        if (!whole) {
            scan.end = bytes.failed() ? ScanEnd::ReadError : ScanEnd::Truncated;
            return scan;
        }
        ++scan.records;
        if (type == kBitmapRecordType || type == kPlacedBitmapRecordType) {
            if (scan.bitmaps.size() == limits.maxBitmaps) {
                scan.end = ScanEnd::BitmapLimit;
                return scan;
            }
            BitmapRecordInfo info;
            info.offset = static_cast<uint32_t>(start);
            info.type = type;
            info.headerBytes = static_cast<uint8_t>(at - start);
            info.length = static_cast<uint32_t>(length);
            info.page = page;
            info.drawingBefore = drawing;
            ReadFields(bytes, at, info);
            if (bytes.failed()) {
                scan.end = ScanEnd::ReadError;
                return scan;
            }
            scan.bitmaps.push_back(info);
        } else if (type == kEndRecordType) {
            ++page;
        } else if (IsDrawingRecordType(type)) {
            ++drawing;
        }
        // The next record; a position no 32-bit file offset names lies past the file's end.
        at += length;
        if (at > UINT32_MAX) {
            scan.end = ScanEnd::EndOfFile;
            return scan;
        }
    }
}

}  // namespace

bool IsDrawingRecordType(uint8_t type) {
    switch (type) {
    case 5: case 6: case 7: case 8: case 9: case 12: case 19: case 24: case 47: return true;
    default: return false;
    }
}

RecordScan ScanBitmapRecords(vswpghost::FileSource &source, int32_t fileType, const RecordScanLimits &limits) {
    BlockFile *file = source.Open();
    if (file == nullptr) return {};
    RecordScan scan = Walk(file, fileType, limits);
    source.Release(file);
    return scan;
}

const char *ScanEndName(ScanEnd end) {
    switch (end) {
    case ScanEnd::EndOfData: return "the end of the data";
    case ScanEnd::EndOfFile: return "the end of the file";
    case ScanEnd::Truncated: return "a record header cut short by the end of the file";
    case ScanEnd::RecordLimit: return "the limit of records walked";
    case ScanEnd::BitmapLimit: return "the limit of bitmap records";
    case ScanEnd::NoRecords: return "no records (the file cannot be opened or its header is cut short)";
    case ScanEnd::ReadError: return "a failed read";
    }
    return "";
}

}  // namespace vswpgconv
