#include "convert/level2/record_framing.h"

namespace vswpgconv::level2 {

namespace {

bool Word(ByteReader &bytes, uint16_t &word) {
    uint8_t low = 0, high = 0;
    if (!bytes.Byte(low) || !bytes.Byte(high)) return false;
    word = static_cast<uint16_t>(low | high << 8);
    return true;
}

}  // namespace

bool ReadFramingNumber(ByteReader &bytes, uint32_t &value, uint8_t &taken) {
    uint8_t first = 0;
    if (!bytes.Byte(first)) return false;
    taken = 1;
    if (first != 0xFF) {
        value = first;
        return true;
    }
    uint16_t word = 0;
    if (!Word(bytes, word)) return false;
    taken = 3;
    if ((word & 0x8000) == 0) {
        value = word;
        return true;
    }
    uint16_t low = 0;
    if (!Word(bytes, low)) return false;
    taken = 5;
    value = (uint32_t{word} & 0x7FFF) << 16 | low;
    return true;
}

HeaderRead ReadRecordHeader(ByteReader &bytes, RecordHeader &header) {
    header = RecordHeader();
    header.offset = bytes.position();
    if (!bytes.Byte(header.recordClass)) return HeaderRead::EndOfFile;
    uint8_t extensionBytes = 0, lengthBytes = 0;
    if (!bytes.Byte(header.type) || !ReadFramingNumber(bytes, header.extension, extensionBytes) ||
        !ReadFramingNumber(bytes, header.length, lengthBytes))
        return HeaderRead::Cut;
    header.headerBytes = static_cast<uint8_t>(2 + extensionBytes + lengthBytes);
    return HeaderRead::Ok;
}

size_t LogicalRecords::Complete() {
    size_t closed = 0;
    while (!due_.empty()) {
        if (--due_.back() != 0) break;
        due_.pop_back();
        ++closed;
    }
    return closed;
}

}  // namespace vswpgconv::level2
