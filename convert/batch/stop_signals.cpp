/*
 * Records the first stop signal in a process-wide flag and wakes whoever polls the pipe. Handlers
 * and object share static state, so only one StopSignals may live at a time. The byte is not read
 * here, so fd stays readable once a signal came.
 */
#include "stop_signals.h"

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace vswpgbatch {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t gReceived = 0;
int gPipe[2] = {-1, -1};
struct sigaction gEarlier[3];

void OnSignal(int sig) {
    if (gReceived == 0) gReceived = sig;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a wake-up.
    if (gPipe[1] >= 0) {
        const ssize_t written = ::write(gPipe[1], &byte, 1);
        (void)written;
    }
}

}  // namespace

StopSignals::StopSignals() {
    gReceived = 0;
    // The pipe comes before the handlers, so a signal finds it ready; without it, received still
    // works.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSignals[i], nullptr, &gEarlier[i]);
        // A signal ignored when wpgconv started (SIGHUP under nohup) stays ignored.
        if (gEarlier[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
}

StopSignals::~StopSignals() {
    // The handlers go back first, so that OnSignal does not write to a closed descriptor.
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &gEarlier[i], nullptr);
    for (int &fd : gPipe)
        if (fd >= 0) ::close(fd), fd = -1;
}

int StopSignals::fd() const { return gPipe[0]; }

int StopSignals::received() const { return gReceived; }

void EndBySignal(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    // Reached only if the signal did not end the process: SIGINT, which is 2, gives 130.
    std::_Exit(128 + sig);
}

}  // namespace vswpgbatch
