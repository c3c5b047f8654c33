// One stream of the filter, driven through the entry table in the order the filter expects:
// VwAllocProc, VwLocalUp, the output routines and user words, VwStreamOpen, VwStreamSection,
// VwStreamRead as often as wanted (with save and restore between reads), then VwStreamClose,
// VwLocalDown and VwFreeProc. The host keeps owning its BlockFile.
#pragma once

#include <cstdint>

#include "vswpg/vswpg.h"

namespace vswpghost {

// The host's state pointer travels in the two 32-bit user words: low half first.
inline void SplitPointer(const void *pointer, uint32_t &user1, uint32_t &user2) {
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
    user1 = static_cast<uint32_t>(bits);
    user2 = static_cast<uint32_t>(bits >> 32);
}

template <typename T>
T *JoinPointer(uint32_t user1, uint32_t user2) {
    const uint64_t bits = (static_cast<uint64_t>(user2) << 32) | user1;
    return reinterpret_cast<T *>(static_cast<uintptr_t>(bits));
}

class Stream {
public:
    explicit Stream(const VwRtns &rtns) : rtns_(rtns) {}
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;
    ~Stream() { End(); }

    // VwAllocProc and VwLocalUp on file. False (and nothing held) when either fails. Every output
    // routine slot holds SODummy afterwards.
    bool Begin(BlockFile *file);

    Proc *proc() const { return proc_; }
    CharFile *file() const { return charFile_; }
    const VwRtns &rtns() const { return rtns_; }

    void SetRoutine(int32_t id, SoRtn routine) { rtns_.SetSoRtn(id, routine, proc_); }
    void SetUserPointer(const void *state);

    // VwStreamOpen; a negative result leaves the stream not open (nothing to close).
    int32_t Open(int32_t fileType);
    const FilterInfo &info() const { return info_; }
    bool isOpen() const { return open_; }

    int32_t Section() { return rtns_.StreamSection(charFile_, proc_); }
    int32_t Read() { return rtns_.StreamRead(charFile_, proc_); }

    // VwStreamTell then VwGetData: the point after the last read call.
    SaveData Save();
    // VwSetData then VwStreamSeek: back to a saved point.
    void Restore(const SaveData &data);

    // VwStreamClose, when the stream is open.
    void Close();
    // Close, then VwLocalDown and VwFreeProc. Returns the BlockFile given to Begin (or null when
    // nothing was held). Safe to call more than once.
    BlockFile *End();

private:
    VwRtns rtns_;
    Proc *proc_ = nullptr;
    CharFile *charFile_ = nullptr;
    BlockFile *block_ = nullptr;
    FilterInfo info_{};
    bool open_ = false;
};

}  // namespace vswpghost
