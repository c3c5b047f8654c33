// The temporary files of outputs being written, removed when the process is interrupted. SIGINT,
// SIGTERM and SIGHUP remove every registered file and then end the process as the signal would
// have; SIGKILL cannot be caught, and leaves at most those files, never a partial output under its
// final name.
#pragma once

#include <string>

#include <signal.h>

namespace wpgconv {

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

}  // namespace wpgconv
