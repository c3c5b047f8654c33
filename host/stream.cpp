/*
 * Carries one BlockFile through the entry table, keeping the Proc and the CharFile made for it
 * from Begin until End. Open, Save, Restore and the user words pass these two on, so they need a
 * Begin that returned true. open_ tells Close whether there is a stream to close, which lets End
 * run after a refused Open, and the destructor after an End.
 */
#include "host/stream.h"

#include <cstring>

namespace vswpghost {

bool Stream::Begin(BlockFile *file) {
    // A second Begin on the same object first gives back the Proc it still holds.
    End();
    proc_ = rtns_.AllocProc();
    if (proc_ == nullptr) return false;
    CharFile *wrapper = nullptr;
    rtns_.LocalUp(file, &wrapper, proc_);
    if (wrapper == nullptr) {
        rtns_.FreeProc(proc_);
        proc_ = nullptr;
        return false;
    }
    charFile_ = wrapper;
    block_ = file;
    // The user words are read by every output routine call; give them a defined value.
    rtns_.SetUser(0, 0, proc_);
    return true;
}

void Stream::SetUserPointer(const void *state) {
    uint32_t user1 = 0;
    uint32_t user2 = 0;
    SplitPointer(state, user1, user2);
    rtns_.SetUser(user1, user2, proc_);
}

int32_t Stream::Open(int32_t fileType) {
    std::memset(&info_, 0, sizeof info_);
    const int32_t result = rtns_.StreamOpen(charFile_, fileType, 0, &info_, proc_);
    open_ = result >= 0;
    return result;
}

SaveData Stream::Save() {
    SaveData data;
    std::memset(&data, 0, sizeof data);
    rtns_.StreamTell(charFile_, proc_);
    rtns_.GetData(&data, proc_);
    return data;
}

void Stream::Restore(const SaveData &data) {
    rtns_.SetData(&data, proc_);
    rtns_.StreamSeek(charFile_, proc_);
}

void Stream::Close() {
    if (!open_) return;
    rtns_.StreamClose(charFile_, proc_);
    open_ = false;
}

BlockFile *Stream::End() {
    if (proc_ == nullptr) return nullptr;
    Close();
    BlockFile *unwrapped = nullptr;
    rtns_.LocalDown(charFile_, &unwrapped, proc_);
    rtns_.FreeProc(proc_);
    proc_ = nullptr;
    charFile_ = nullptr;
    BlockFile *file = block_;
    block_ = nullptr;
    // When VwLocalDown hands back no file, the one remembered from Begin is returned instead.
    return unwrapped != nullptr ? unwrapped : file;
}

}  // namespace vswpghost
