#include "convert/batch/interrupt_cleanup.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace vswpgbatch {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A fixed table: the handler may touch nothing that allocates or locks. A slot is free (0),
// being filled or emptied (1) or holds a path (2).
constexpr int kSlots = 256;  // more than the conversions a batch runs at once
constexpr size_t kPathBytes = 4096;
struct Slot {
    std::atomic<int> state{0};
    char path[kPathBytes];
};
Slot slots[kSlots];

std::atomic<int> witness{-1};
std::atomic<bool> signalsLeftAlone{false};

void RemoveAll() {
    for (Slot &slot : slots)
        if (slot.state.load() == 2) ::unlink(slot.path);
}

extern "C" void OnInterrupt(int signal) {
    const int saved = errno;
    RemoveAll();
    // End as the signal would have ended the process without the handler.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    errno = saved;
}

void InstallOnce() {
    if (signalsLeftAlone.load()) return;
    static const bool installed = [] {
        for (const int s : kSignals) {
            struct sigaction old;
            // A signal the caller ignores (nohup) stays ignored.
            if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = &OnInterrupt;
            sigemptyset(&action.sa_mask);
            for (const int other : kSignals) sigaddset(&action.sa_mask, other);
            ::sigaction(s, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

}  // namespace

InterruptsHeld::InterruptsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kSignals) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void LeaveSignalsAlone() { signalsLeftAlone.store(true); }

int RegisterTemporary(const std::string &path) {
    InstallOnce();
    if (path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(2);
        if (const int fd = witness.load(); fd >= 0) {
            // The parent removes the file should this worker die before it does.
            const std::string record = "T" + path + '\0';
            for (size_t done = 0; done < record.size();) {
                const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        }
        return i;
    }
    return -1;
}

void UnregisterTemporary(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    slots[slot].state.store(0);
}

void RemoveTemporariesNow() { RemoveAll(); }

void SetTemporaryWitness(int fd) { witness.store(fd); }

}  // namespace vswpgbatch
