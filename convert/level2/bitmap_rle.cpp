/*
 * Unpacks bitmap rows from a byte source and hands each to the sink once it is whole. DecodeRle
 * uses a row's first byte to tell a repeat, a difference row or plain opcodes, and FillRow expands
 * opcodes until the row is full. The previous row and the latest run value carry over between
 * rows. After a failure the rows already delivered stand and the unfinished one is not passed on.
 */
#include "convert/level2/bitmap_rle.h"

#include <algorithm>
#include <cstring>

namespace vswpgconv::level2 {

namespace {

constexpr uint8_t kDifferenceRow = 0x7E;
constexpr uint8_t kRepeatRows = 0xFE;
constexpr uint8_t kLastLiteral = 0x7B;
constexpr uint8_t kZeros = 0x7F;
constexpr uint8_t kFirstRun = 0x80;
constexpr uint8_t kLastRun = 0xFB;
constexpr uint8_t kMoreOfRun = 0xFD;
constexpr uint8_t kOnes = 0xFF;

// Fills row from opcodes, the first of them op when one was already read (-1: none); false with
// why in result on failure. runValue is the latest run's value, which FD repeats.
bool FillRow(ByteSource &in, int op, std::vector<uint8_t> &row, uint8_t &runValue, RleResult &result) {
    auto fail = [&](RleEnd end, uint8_t code) {
        result.end = end;
        result.code = code;
        return false;
    };
    size_t at = 0;
    const size_t n = row.size();
    while (at < n) {
        uint8_t code = 0;
        if (op >= 0) {
            code = static_cast<uint8_t>(op);
            op = -1;
        } else if (!in.Next(code)) {
            return fail(RleEnd::OutOfData, 0);
        }
        // Used by literals and by 80..FB runs: 0x83 means 3 + 1 = 4 copies. The other run codes
        // take their count from the next byte.
        const uint32_t count = (code & 0x7Fu) + 1;
        if (code <= kLastLiteral) {
            // Checked before any byte is stored, so at never passes n and n - at cannot wrap.
            if (count > n - at) return fail(RleEnd::Overrun, code);
            for (uint32_t i = 0; i < count; ++i)
                if (!in.Next(row[at++])) return fail(RleEnd::OutOfData, 0);
            continue;
        }
        uint8_t value = 0;
        uint32_t copies = 0;
        if (code >= kFirstRun && code <= kLastRun) {
            if (!in.Next(value)) return fail(RleEnd::OutOfData, 0);
            copies = count;
        } else if (code == kZeros || code == kOnes || code == kMoreOfRun) {
            uint8_t m = 0;
            if (!in.Next(m)) return fail(RleEnd::OutOfData, 0);
            copies = uint32_t{m} + 1;
            value = code == kZeros ? 0 : code == kOnes ? 0xFF : runValue;
        } else {
            return fail(RleEnd::BadCode, code);
        }
        if (copies > n - at) return fail(RleEnd::Overrun, code);
        std::memset(row.data() + at, value, copies);
        at += copies;
        // Zero and 0xFF runs count as the latest run too; literals leave the value alone.
        runValue = value;
    }
    return true;
}

}  // namespace

RleResult DecodeRle(ByteSource &in, uint32_t rowBytes, uint32_t height, RowSink &out) {
    RleResult result;
    std::vector<uint8_t> previous(rowBytes, 0), row(rowBytes, 0);
    // Kept outside the row loop, so FD may repeat a run from an earlier row; before any run it
    // repeats 0.
    uint8_t runValue = 0;
    while (result.rows < height) {
        uint8_t code = 0;
        if (!in.Next(code)) {
            result.end = RleEnd::OutOfData;
            return result;
        }
        if (code == kRepeatRows) {
            uint8_t n = 0;
            if (!in.Next(n)) {
                result.end = RleEnd::OutOfData;
                return result;
            }
            // With n = 9 and 3 rows left, min(10, 3) delivers 3.
            const uint32_t repeats = std::min<uint32_t>(uint32_t{n} + 1, height - result.rows);
            // previous stays as it is, so a difference row after the repeats still builds on the
            // same bytes.
            for (uint32_t i = 0; i < repeats; ++i) out.Row(result.rows++, previous.data());
            continue;
        }
        const bool difference = code == kDifferenceRow;
        // Without a row code, the byte read is the row's first opcode.
        if (!FillRow(in, difference ? -1 : code, row, runValue, result)) return result;
        // A stored 0xFF over a previous 0x0F gives 0xF0.
        if (difference)
            for (uint32_t i = 0; i < rowBytes; ++i) row[i] ^= previous[i];
        out.Row(result.rows++, row.data());
        // Must follow the XOR and the delivery. row now holds older bytes, which is harmless
        // because FillRow overwrites all of them before the row is used again.
        previous.swap(row);
    }
    return result;
}

RleResult DecodeRaw(ByteSource &in, uint32_t rowBytes, uint32_t height, RowSink &out) {
    RleResult result;
    std::vector<uint8_t> row(rowBytes, 0);
    while (result.rows < height) {
        for (uint32_t i = 0; i < rowBytes; ++i)
            if (!in.Next(row[i])) {
                result.end = RleEnd::OutOfData;
                return result;
            }
        out.Row(result.rows++, row.data());
    }
    return result;
}

}  // namespace vswpgconv::level2
