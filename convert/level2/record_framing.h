// Record framing: each record is a class byte, a type byte, an extension count and a data length,
// then the data. The extension count says how many of the following records belong to this one;
// with them it forms one logical record, which counts as one record in its own parent's count, so
// logical records nest.
//
// Both numbers take one of three forms: a byte b below 255 is the value; 255 is followed by a
// little-endian 16-bit word W, the value when its bit 15 is clear, else the high part
// ((W & 0x7FFF) << 16) of a value whose low 16 bits follow in a second word. Writers use longer
// forms than needed, so every form is taken for every value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/level2/byte_reader.h"

namespace vswpgconv::level2 {

struct RecordHeader {
    uint64_t offset = 0;  // of the class byte
    uint8_t recordClass = 0;
    uint8_t type = 0;
    uint32_t extension = 0;
    uint32_t length = 0;
    uint8_t headerBytes = 0;  // 4 to 12

    uint64_t dataStart() const { return offset + headerBytes; }
    uint64_t end() const { return dataStart() + length; }
};

enum class HeaderRead : uint8_t {
    Ok,
    EndOfFile,  // the file ends where a record would start
    Cut,        // the file ends inside the header
};

// Reads the header at the reader's position.
HeaderRead ReadRecordHeader(ByteReader &bytes, RecordHeader &header);

// The 1-, 3- or 5-byte number at the reader's position; false when the file ends inside it.
bool ReadFramingNumber(ByteReader &bytes, uint32_t &value, uint8_t &taken);

// The logical records still open around the record being read, each with the count of its
// records still due.
class LogicalRecords {
public:
    size_t depth() const { return due_.size(); }
    // A record with extension records opens a logical record of that many.
    void Open(uint32_t extension) { due_.push_back(extension); }
    // A record without extension records is complete; so is each parent whose last record it was,
    // and the parent that counts that parent as its last, and so on. Returns how many closed.
    size_t Complete();
    void Clear() { due_.clear(); }

private:
    std::vector<uint32_t> due_;
};

}  // namespace vswpgconv::level2
