// Fuzz target: the record reader alone. The input chooses a file size and then a sequence of byte
// reads, GetInt, GetLong, WpgTell, WpgSeek (absolute and relative, inside, across and far beyond
// the file, near 2^31 and 2^32), record lengths and save/restore pairs on a Proc opened under 5001.
// Each result is checked against a plain model of the same reads; a mismatch aborts.
//
// The model: a 32-bit position that wraps; a byte read at the position returns the file's byte
// there, or 255 past the end, where the reader stays (every later byte 255) until the next seek. A
// seek to a position in a block that starts at or past the end of the file lands at the start of
// that block: the block reads empty and the reader keeps no offset into it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/memory_file.h"
#include "reader/record_reader.h"
#include "vswpg/vswpg.h"

#include "fuzz/fuzz_options.h"

namespace {

constexpr uint32_t kBlock = 4096;

// File bytes that differ from their neighbours and from block to block, so that a read from the
// wrong position shows.
uint8_t PatternByte(uint32_t i, uint8_t seed) {
    return static_cast<uint8_t>(i * 131u + (i >> 8) * 7u + (i >> 12) * 29u + seed);
}

class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t u16() { return u8() | uint32_t{u8()} << 8; }
    uint32_t u32() { return u16() | u16() << 16; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

struct Model {
    const std::vector<uint8_t> &file;
    uint32_t pos = 0;
    bool ended = false;

    uint32_t Byte() {
        uint32_t value = 255;
        if (!ended && pos < file.size()) value = file[pos];
        else ended = true;
        ++pos;
        return value;
    }
    uint32_t Int() {
        const uint32_t low = Byte();
        return low | Byte() << 8;
    }
    uint32_t Long() {
        const uint32_t low = Int();
        return low | Int() << 16;
    }
    void Seek(uint32_t position, uint32_t origin) {
        if ((origin & 0xFFFFu) == 1) position += pos;
        ended = false;
        const uint32_t block = position & ~(kBlock - 1);
        pos = (position >= file.size() && block >= file.size()) ? block : position;
    }
    uint32_t Length(uint32_t &taken) {
        taken = 1;
        uint32_t length = Byte();
        if (length == 255) {
            length = Int();
            taken += 2;
            if (length & 0x8000u) {
                length = ((length & 0x7FFFu) << 16) + Int();
                taken += 2;
            }
        }
        return length;
    }
};

[[noreturn]] void Mismatch(const char *what, unsigned step, uint64_t got, uint64_t want) {
    std::fprintf(stderr, "record reader mismatch at step %u: %s gave %llu, the model %llu\n", step,
                 what, static_cast<unsigned long long>(got), static_cast<unsigned long long>(want));
    std::abort();
}

void Check(const char *what, unsigned step, uint64_t got, uint64_t want) {
    if (got != want) Mismatch(what, step, got, want);
}

// Seek targets where the reader's arithmetic changes: block edges, the file's end, the sign bit
// and the top of the 32-bit range.
uint32_t InterestingPosition(uint8_t which, uint32_t fileSize) {
    static constexpr uint32_t kFixed[] = {
        0u,          1u,          kBlock - 1,  kBlock,      kBlock + 1,  2 * kBlock - 1,
        2 * kBlock,  3 * kBlock,  0x7FFFF000u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u,
        0x80000FFFu, 0xFFFFE000u, 0xFFFFF000u, 0xFFFFF001u, 0xFFFFFFFEu, 0xFFFFFFFFu,
    };
    constexpr unsigned kCount = sizeof kFixed / sizeof kFixed[0];
    const unsigned i = which % (kCount + 4);
    if (i < kCount) return kFixed[i];
    switch (i - kCount) {
        case 0: return fileSize;
        case 1: return fileSize - 1;
        case 2: return fileSize + 1;
        default: return fileSize & ~(kBlock - 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in(data, size);
    // The file: a number of whole blocks and a step of up to 127 bytes either way, or any size up
    // to 16 KiB.
    const uint8_t shape = in.u8();
    uint32_t fileSize;
    if (shape & 4) {
        fileSize = in.u16() % (4 * kBlock);
    } else {
        const int32_t step = static_cast<int8_t>(in.u8());
        const int32_t n = static_cast<int32_t>((shape & 3) * kBlock) + step;
        fileSize = n < 0 ? 0 : static_cast<uint32_t>(n);
    }
    std::vector<uint8_t> file(fileSize);
    for (uint32_t i = 0; i < fileSize; ++i) file[i] = PatternByte(i, static_cast<uint8_t>(shape >> 3));

    vswpghost::MemoryFile memory(file);
    Proc *proc = VwAllocProc();
    if (proc == nullptr) return 0;
    CharFile *cf = nullptr;
    VwLocalUp(memory.block(), &cf, proc);
    if (cf == nullptr) {
        VwFreeProc(proc);
        return 0;
    }
    FilterInfo info{};
    if (VwStreamOpen(cf, VW_TYPE_WPG_DATA, 0, &info, proc) != 0) std::abort();

    Model model{file};
    std::vector<SaveData> saved;
    unsigned step = 0;
    Check("WpgTell after the open", step, WpgTell(cf, proc), 0);
    while (!in.empty()) {
        ++step;
        const uint8_t op = in.u8();
        switch (op % 10) {
            case 0: Check("byte read", step, vswpg::ReadByte(cf, proc), model.Byte()); break;
            case 1: Check("GetInt", step, GetInt(cf, proc), model.Int()); break;
            case 2: Check("GetLong", step, GetLong(cf, proc), model.Long()); break;
            case 3: break;  // WpgTell alone: checked after every step
            case 4: {
                const uint32_t position = in.u32();
                Check("WpgSeek result", step, static_cast<uint32_t>(WpgSeek(cf, position, 0, proc)), 0);
                model.Seek(position, 0);
                break;
            }
            case 5: {
                const uint32_t distance = in.u32();
                Check("WpgSeek result", step, static_cast<uint32_t>(WpgSeek(cf, distance, 1, proc)), 0);
                model.Seek(distance, 1);
                break;
            }
            case 6: {
                // An interesting target, a small step from it, and an origin whose high bits are
                // set now and then (only the low 16 bits count).
                const uint8_t which = in.u8();
                const int32_t delta = static_cast<int8_t>(in.u8());
                const uint8_t form = in.u8();
                uint32_t position = InterestingPosition(which, fileSize) + static_cast<uint32_t>(delta);
                uint32_t origin = form & 3;
                if (form & 4) origin |= 0x10000u;
                // A relative seek to the target: the distance from where the model stands.
                if ((origin & 0xFFFFu) == 1) position -= model.pos;
                WpgSeek(cf, position, origin, proc);
                model.Seek(position, origin);
                break;
            }
            case 7: {
                const uint32_t n = 1 + in.u8() * 17u;
                for (uint32_t i = 0; i < n; ++i)
                    Check("byte run", step, vswpg::ReadByte(cf, proc), model.Byte());
                break;
            }
            case 8: {
                // Save here, or go back to a point saved earlier (VwStreamTell + VwGetData, then
                // VwSetData + VwStreamSeek).
                const uint8_t which = in.u8();
                if (saved.empty() || (which & 1)) {
                    VwStreamTell(cf, proc);
                    SaveData block{};
                    VwGetData(&block, proc);
                    Check("saved position", step, block.savedPosition, model.pos);
                    saved.push_back(block);
                } else {
                    const SaveData &block = saved[(which >> 1) % saved.size()];
                    VwSetData(&block, proc);
                    VwStreamSeek(cf, proc);
                    model.Seek(block.savedPosition, 0);
                }
                break;
            }
            case 9: {
                uint32_t taken = 0;
                uint32_t want = 0;
                const uint32_t length = vswpg::ReadRecordLength(cf, proc, &taken);
                Check("record length", step, length, model.Length(want));
                Check("record length bytes", step, taken, want);
                break;
            }
        }
        Check("WpgTell", step, WpgTell(cf, proc), model.pos);
    }

    VwStreamClose(cf, proc);
    BlockFile *unwrapped = nullptr;
    VwLocalDown(cf, &unwrapped, proc);
    VwFreeProc(proc);
    return 0;
}
