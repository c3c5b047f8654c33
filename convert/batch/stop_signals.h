// SIGINT, SIGTERM and SIGHUP ask a running batch to stop cleanly: the handler only writes a byte
// into a pipe that the worker pool watches, so the batch stops its workers, closes its report and
// then ends by the same signal, as the user asked. A signal that was ignored when the batch
// started (SIGHUP under nohup) stays ignored, in the batch and in its workers.
#pragma once

namespace vswpgbatch {

class StopSignals {
public:
    StopSignals();  // installs the handlers
    ~StopSignals();  // puts the earlier handlers back
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Readable once a signal arrived; -1 when the pipe could not be made.
    int fd() const;
    // The first signal that arrived, or 0.
    int received() const;
};

// Ends the process by sig, with its default action (after a stopped batch has said what it did).
[[noreturn]] void EndBySignal(int sig);

}  // namespace vswpgbatch
