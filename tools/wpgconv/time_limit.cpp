/*
 * Arms a one-shot real-time timer whose SIGALRM handler writes a line prepared beforehand, removes
 * the registered temporary files and ends the process.
 */
#include "time_limit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include "convert/batch/interrupt_cleanup.h"

namespace wpgconv {

namespace {

// Made before the clock starts: the handler may only write and remove.
char gLine[4096];
size_t gLength = 0;

extern "C" void OnTimeUp(int) {
    const ssize_t written = ::write(STDERR_FILENO, gLine, gLength);
    (void)written;
    vswpgbatch::RemoveTemporariesNow();
    ::_exit(1);
}

}  // namespace

void StartTimeLimit(double seconds, const std::string &line) {
    // Keeps one byte for the newline: at most 4095 bytes of line are used.
    gLength = std::min(line.size(), sizeof gLine - 1);
    std::memcpy(gLine, line.data(), gLength);
    gLine[gLength++] = '\n';
    // The handler must be in place before the timer starts, because SIGALRM by default ends the
    // process without any cleanup.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &OnTimeUp;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    const double whole = std::floor(seconds);
    timer.it_value.tv_sec = static_cast<time_t>(whole);
    timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1e6);
    // An all-zero value would disarm the timer, so a limit such as 0.0000004 seconds becomes one
    // microsecond.
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void StopTimeLimit() {
    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
}

}  // namespace wpgconv
