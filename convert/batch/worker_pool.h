// Work in isolation: each job runs in a child process of its own, made with fork(), and sends its
// result back through a pipe. Whatever happens inside a job (a crash, a bound, an endless loop
// stopped by the time limit) is that job's failure; the other jobs go on. The temporary files a
// child says it made (interrupt_cleanup.h) are removed when it dies without its result, whatever
// killed it. At most `workers` children run at once.
//
// The parent only forks, waits and reads: it must hold no threads and no state of a library that
// does not survive a fork (Cairo, fontconfig), so all such work happens in the children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "convert/batch/file_record.h"

namespace vswpgbatch {

// What a job's child reports: Ok, Partial or Failed, and the reason or warning.
struct WorkResult {
    Status status = Status::Failed;
    std::string reason;
    uint64_t outputBytes = 0;
    int level = 0;  // of the picture: 1, 2, or 0 when not known
    bool pagesLeftOut = false;  // only the first of its pages was written
};

struct PoolOptions {
    size_t workers = 1;
    double timeoutSeconds = 0;  // per job; 0: none
    // After the time limit a job gets SIGTERM, so that it can remove what it half wrote, and after
    // this much more SIGKILL.
    double graceSeconds = 2;
    // Readable when the batch is to stop (a signal handler writes to it); -1: never. The children
    // running then get SIGTERM and end as "interrupted"; no new job starts.
    int stopFd = -1;
};

struct PoolCallbacks {
    // Runs in the child: the job's work.
    std::function<WorkResult(size_t job)> work;
    // Runs in the parent when a job is done, with its wall-clock seconds.
    std::function<void(size_t job, const WorkResult &result, double seconds)> done;
    // Runs in the parent now and then (at least every tenth of a second while children run).
    std::function<void()> tick;
};

// Runs jobs 0 .. jobs - 1 in that order of start. Returns false when it stopped early on stopFd;
// the jobs never started are then not reported.
bool RunWorkers(size_t jobs, const PoolOptions &options, const PoolCallbacks &callbacks);

// The words for a job that did not report: "crashed (Segmentation fault)", "timed out after 5 s".
std::string CrashReason(int signal);
std::string TimeoutReason(double seconds);

}  // namespace vswpgbatch
