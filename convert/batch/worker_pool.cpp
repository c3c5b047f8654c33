#include "worker_pool.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "convert/batch/interrupt_cleanup.h"
#include "convert/batch/output_file.h"

namespace vswpgbatch {

namespace {

using Clock = std::chrono::steady_clock;

// A reason is one line of words; the bound keeps a report of any size safe to hold in the parent.
constexpr size_t kMaxReason = 4096;
constexpr size_t kMaxMessage = kMaxReason + 8192;  // and a temporary file's record

// The child's message: "STATUS OUTPUT_BYTES LEVEL LEFT_OUT\nREASON", STATUS 0 ok, 1 partial, 2 failed,
// LEVEL the picture's level (0 when not known), LEFT_OUT 1 when later pages were left out. Before it
// come the temporary files the child made, each "T" PATH NUL (interrupt_cleanup.h).
std::string Encode(const WorkResult &result) {
    const int status = result.status == Status::Ok ? 0 : result.status == Status::Partial ? 1 : 2;
    std::string reason = result.reason.substr(0, kMaxReason);
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return std::to_string(status) + " " + std::to_string(result.outputBytes) + " " +
           std::to_string(result.level == 1 || result.level == 2 ? result.level : 0) + " " +
           (result.pagesLeftOut ? "1" : "0") + "\n" + reason;
}

bool Decode(const std::string &message, WorkResult &result) {
    const size_t space = message.find(' ');
    const size_t newline = message.find('\n');
    if (space != 1 || newline == std::string::npos || newline < space) return false;
    const char status = message[0];
    if (status < '0' || status > '2') return false;
    uint64_t bytes = 0;
    const char *first = message.data() + space + 1, *last = message.data() + newline;
    const auto [end, ec] = std::from_chars(first, last, bytes);
    if (first == last || ec != std::errc() || end + 4 != last || end[0] != ' ' || end[1] < '0' || end[1] > '2' ||
        end[2] != ' ' || (end[3] != '0' && end[3] != '1'))
        return false;
    result.status = status == '0' ? Status::Ok : status == '1' ? Status::Partial : Status::Failed;
    result.outputBytes = bytes;
    result.level = end[1] - '0';
    result.pagesLeftOut = end[3] == '1';
    result.reason = message.substr(newline + 1);
    return true;
}

struct Child {
    pid_t pid = -1;
    int fd = -1;
    size_t job = 0;
    Clock::time_point start;
    Clock::time_point killAt;  // when SIGTERM was sent: the end of the grace
    bool termSent = false;
    bool killSent = false;
    bool timedOut = false;
    bool stopped = false;  // signalled because the batch stops
    std::string message;
    std::vector<std::string> temporaries;  // that it said it made
};

// A child makes one temporary file at a time; a few more are kept in case, no more.
constexpr size_t kMaxTemporaries = 16;

// Takes the temporary files' records off the front of what the child sent.
void TakeTemporaries(Child &child) {
    while (!child.message.empty() && child.message[0] == 'T') {
        const size_t end = child.message.find('\0');
        if (end == std::string::npos) return;
        if (child.temporaries.size() < kMaxTemporaries) child.temporaries.push_back(child.message.substr(1, end - 1));
        child.message.erase(0, end + 1);
    }
}

[[noreturn]] void RunChild(size_t job, int fd, const std::vector<Child> &running, int stopFd, pid_t parent,
                           const std::function<WorkResult(size_t)> &work) {
#if defined(__linux__)
    // A worker whose batch is gone (killed outright) stops too, instead of converting for no one.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(4);
#else
    (void)parent;
#endif
    // A child dies of the signals the user sends; the parent's handlers are the parent's. What
    // was ignored when wpgconv started (SIGHUP under nohup) stays ignored.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction now;
        if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) ::signal(sig, SIG_DFL);
    }
    // A crashing picture leaves no core file in the user's folder.
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (const Child &other : running) ::close(other.fd);
    if (stopFd >= 0) ::close(stopFd);
    // The parent removes what the child leaves should it die, even of SIGKILL.
    SetTemporaryWitness(fd);
    WorkResult result;
#if defined(__cpp_exceptions)
    try {
        result = work(job);
    } catch (const std::bad_alloc &) {
        result = {Status::Failed, "out of memory", 0};
    } catch (...) {
        result = {Status::Failed, "internal error in the worker", 0};
    }
#else
    result = work(job);
#endif
    const std::string message = Encode(result);
    for (size_t done = 0; done < message.size();) {
        const ssize_t n = ::write(fd, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(3);
        done += static_cast<size_t>(n);
    }
    // _exit: the parent's buffers and exit handlers are the parent's.
    ::_exit(0);
}

std::string SignalName(int signal) {
    const char *name = ::strsignal(signal);
    return name != nullptr ? name : "signal " + std::to_string(signal);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

WorkResult Judge(const Child &child, int wstatus, double timeoutSeconds) {
    WorkResult result;
    // A report that came whole counts, even from a child signalled as it finished: its output
    // is in place.
    if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 && Decode(child.message, result)) return result;
    result = WorkResult();
    result.status = Status::Failed;
    const int sig = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    if (child.timedOut) result.reason = TimeoutReason(timeoutSeconds);
    else if (child.stopped) result.reason = "interrupted";
    // Signals from outside: the user's or a scheduler's stop (sent to the whole process group),
    // or the kernel's out-of-memory killer.
    else if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) result.reason = "interrupted (" + SignalName(sig) + ")";
    else if (sig == SIGKILL) result.reason = "killed (" + SignalName(sig) + ")";
    else if (sig != 0) result.reason = CrashReason(sig);
    else
        result.reason = "the worker ended without a report (exit status " +
                        std::to_string(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1) + ")";
    return result;
}

void Signal(Child &child, Clock::time_point now, double grace) {
    if (child.termSent) return;
    ::kill(child.pid, SIGTERM);
    child.termSent = true;
    child.killAt = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(grace));
}

}  // namespace

std::string CrashReason(int signal) { return "crashed (" + SignalName(signal) + ")"; }

std::string TimeoutReason(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "timed out after %g s", seconds);
    return text;
}

bool RunWorkers(size_t jobs, const PoolOptions &options, const PoolCallbacks &callbacks) {
    const size_t workers = std::max<size_t>(1, options.workers);
    const auto timeout = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeoutSeconds));
    const pid_t parent = ::getpid();
    std::vector<Child> running;
    size_t next = 0;
    bool stopping = false;

    const auto finish = [&](size_t i) {
        Child child = std::move(running[i]);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        ::close(child.fd);
        int wstatus = 0;
        while (::waitpid(child.pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        WorkResult report;
        const bool reported = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 && Decode(child.message, report);
        // A child that did not end its work left its temporary file; one that did has removed or
        // renamed it, and another file of that name is not its own.
        if (!reported)
            for (const std::string &path : child.temporaries) RemoveAbandonedTemporary(path);
        const WorkResult result = Judge(child, wstatus, options.timeoutSeconds);
        callbacks.done(child.job, result, Seconds(Clock::now() - child.start));
    };

    while ((next < jobs && !stopping) || !running.empty()) {
        // A stop asked before this round (even before the first job) starts nothing more.
        if (!stopping && options.stopFd >= 0) {
            pollfd stop = {options.stopFd, POLLIN, 0};
            if (::poll(&stop, 1, 0) > 0) {
                stopping = true;
                for (Child &child : running) {
                    child.stopped = true;
                    Signal(child, Clock::now(), options.graceSeconds);
                }
            }
        }
        while (!stopping && next < jobs && running.size() < workers) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) {
                if (!running.empty()) break;  // try again when a child is done
                callbacks.done(next++, {Status::Failed, std::string("cannot start a worker: ") + std::strerror(errno), 0}, 0);
                continue;
            }
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                RunChild(next, fds[1], running, options.stopFd, parent, callbacks.work);
            }
            ::close(fds[1]);
            if (pid < 0) {
                const int error = errno;
                ::close(fds[0]);
                if (!running.empty()) break;
                callbacks.done(next++, {Status::Failed, std::string("cannot start a worker: ") + std::strerror(error), 0}, 0);
                continue;
            }
            ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
            Child child;
            child.pid = pid;
            child.fd = fds[0];
            child.job = next++;
            child.start = Clock::now();
            running.push_back(std::move(child));
        }
        if (running.empty()) continue;

        // Sleep until a child writes or ends, the stop is asked, the next deadline, or a tick.
        Clock::time_point wake = Clock::now() + std::chrono::milliseconds(100);
        for (const Child &child : running) {
            if (child.termSent && !child.killSent) wake = std::min(wake, child.killAt);
            else if (!child.termSent && options.timeoutSeconds > 0) wake = std::min(wake, child.start + timeout);
        }
        std::vector<pollfd> polls;
        for (const Child &child : running) polls.push_back({child.fd, POLLIN, 0});
        if (options.stopFd >= 0 && !stopping) polls.push_back({options.stopFd, POLLIN, 0});
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
        const int ready = ::poll(polls.data(), polls.size(), static_cast<int>(std::clamp<long long>(wait, 0, INT_MAX)));
        const Clock::time_point now = Clock::now();

        if (ready > 0 && options.stopFd >= 0 && !stopping && polls.back().revents != 0) {
            stopping = true;
            for (Child &child : running) {
                child.stopped = true;
                Signal(child, now, options.graceSeconds);
            }
        }
        // Read what arrived; a child whose pipe ends is done. From the last, so that erasing keeps
        // the indices of those still to look at.
        for (size_t i = running.size(); i-- > 0;) {
            if (ready <= 0 || polls[i].revents == 0) continue;
            Child &child = running[i];
            bool ended = false;
            for (;;) {
                char buffer[4096];
                const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
                if (n > 0) {
                    const size_t room = kMaxMessage - std::min(kMaxMessage, child.message.size());
                    child.message.append(buffer, std::min(room, static_cast<size_t>(n)));
                    TakeTemporaries(child);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                ended = n == 0 || errno != EAGAIN;
                break;
            }
            if (ended) finish(i);
        }
        for (Child &child : running) {
            if (!child.termSent && options.timeoutSeconds > 0 && now >= child.start + timeout) {
                child.timedOut = true;
                Signal(child, now, options.graceSeconds);
            } else if (child.termSent && !child.killSent && now >= child.killAt) {
                ::kill(child.pid, SIGKILL);
                child.killSent = true;
            }
        }
        if (callbacks.tick) callbacks.tick();
    }
    return !stopping;
}

}  // namespace vswpgbatch
