// The temporary files of outputs being written, removed when the process is interrupted. SIGINT,
// SIGTERM and SIGHUP remove every registered file and then end the process as the signal would
// have; a signal that was ignored when the process started (nohup) stays ignored. SIGKILL cannot be
// caught: a batch worker therefore also tells its parent each temporary file it makes, so that the
// parent removes it when the worker dies; what a killed batch leaves, its next run removes
// (output_file.h).
#pragma once

#include <string>

#include <signal.h>

namespace vswpgbatch {

// Blocks the interrupting signals for its lifetime, so that a file is never created without
// being registered, nor renamed while still registered.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld &) = delete;
    InterruptsHeld &operator=(const InterruptsHeld &) = delete;

private:
    sigset_t previous_;
};

// Registers path for removal on interruption (installing the handlers on first use); a slot
// number for Unregister, or -1 when every slot is taken or the path is too long to keep.
int RegisterTemporary(const std::string &path);
void UnregisterTemporary(int slot);

// From now on no handler is installed: for a library inside another program, whose signals are
// its own (a Python interpreter turns SIGINT into an exception). Files are still registered.
void LeaveSignalsAlone();

// Removes every registered file now. Async-signal-safe: for a handler that ends the process
// another way (the time limit of one conversion).
void RemoveTemporariesNow();

// From now on, each registered path is also written to fd, as "T" PATH NUL: a batch worker's pipe
// to its parent. -1: no more.
void SetTemporaryWitness(int fd);

}  // namespace vswpgbatch
