// Where a conversion writes OUT, so that nothing the user owns is lost or left half-written.
//
// A regular file (new, or reached through symbolic links) is written into a temporary file in its
// folder, which replaces it by rename only once the picture is complete and on disk; the old file
// stays untouched until then and its permissions carry over. Anything that is not a regular file
// (a device, a FIFO, a socket, /dev/stdout) and "-" are written in place: never removed, replaced
// or truncated. The temporary file is the only thing ever removed, also on SIGINT, SIGTERM and
// SIGHUP.
#pragma once

#include <string>

namespace wpgconv {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();  // discards what is not committed

    // Prepares writing to path ("-": standard output). False with the reason in plain words.
    bool Open(const std::string &path, std::string &reason);
    int fd() const { return fd_; }

    // Puts the written bytes under OUT's name (for a temporary file: fsync, close, rename). False
    // with the system's words in reason; the temporary file is then gone.
    bool Commit(std::string &reason);
    // Throws away a temporary file; what was written in place stays written.
    void Discard();

private:
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string target_;     // the file a temporary replaces
    std::string temporary_;  // empty when writing in place
    int slot_ = -1;
};

}  // namespace wpgconv
