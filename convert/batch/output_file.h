// The one way wpgconv writes a file: OUT of one picture, every output of a batch and the batch's
// report, so that nothing the user owns is lost, half-written or written through a name the user
// did not give.
//
// - "-" is standard output. /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are the open
//   descriptors they name, used as they are: whatever the shell opened stays as it opened it
//   (a file opened to append is appended to, never emptied or replaced).
// - What is not a regular file (a device, a FIFO, a socket), and every path under /dev and /proc,
//   is written in place: never removed, replaced or renamed over.
// - A regular file, new or existing, is found through the symbolic links of its path. A picture
//   is written into a temporary file beside that file, which replaces it by rename only once the
//   picture is complete and on disk: the old file stays untouched until then, and its owner and
//   permissions carry over. The report is a journal: written into the file itself, a line at a
//   time, so that every line written survives whatever ends the process.
// - Inside a batch's folder, no symbolic link below the folder is followed, to a folder or to the
//   file: whoever may make links in DIR must not choose where a batch writes. Such a link is
//   refused with the reason, and stays as it was.
//
// The temporary file is the only thing ever removed. It is removed on SIGINT, SIGTERM and SIGHUP
// (interrupt_cleanup.h), and it is locked while its writer lives, so that the temporary file of a
// writer killed outright is known and removed later (RemoveAbandonedTemporaries).
#pragma once

#include <set>
#include <string>

#include <sys/stat.h>

namespace vswpgbatch {

class OutputFile {
public:
    // How a regular file is written.
    enum class Mode {
        Replace,  // a picture: a temporary file renamed over it once complete
        Journal,  // the batch report: the file itself, emptied when opened, then line by line
    };

    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();  // discards what is not committed

    // Prepares writing to path ("-": standard output). False with the reason in plain words.
    bool Open(const std::string &path, std::string &reason, Mode mode = Mode::Replace);
    // Prepares writing a picture to folder/relative, creating the folders of relative that are
    // missing, following the links of folder itself but none below it.
    bool OpenInside(const std::string &folder, const std::string &relative, std::string &reason);
    int fd() const { return fd_; }

    // Puts the written bytes under OUT's name (for a temporary file: fsync, close, rename). False
    // with the system's words in reason; the temporary file is then gone.
    bool Commit(std::string &reason);
    // Throws away a temporary file; what was written in place stays written.
    void Discard();

private:
    bool OpenSpecial(const std::string &path, std::string &reason, bool &handled);
    bool OpenInPlace(int folder, const std::string &name, std::string &reason);
    bool StartTemporary(int folder, const std::string &folderPath, const std::string &name,
                        const struct stat *existing, std::string &reason);
    void CloseFolder();

    int fd_ = -1;
    bool ownsFd_ = false;
    int folder_ = -1;        // the folder of the file a temporary replaces
    std::string name_;       // that file's name in it
    std::string temporary_;  // the temporary's name in it; empty when writing in place
    int slot_ = -1;
};

// Whether a path names a WPG picture, which no output may replace: it ends in .wpg (any case), or
// it is a regular file (through links) that starts with the signature FF 57 50 43.
bool NamesWpgPicture(const std::string &path);
bool HoldsWpgPicture(const std::string &path);

// Removes the temporary files that writers killed outright left in folder/relative (links below
// folder not followed): each file named as the temporary file of one of names that no writer holds
// locked. The number removed.
size_t RemoveAbandonedTemporaries(const std::string &folder, const std::string &relative,
                                  const std::set<std::string> &names);

// path removed when it is a temporary file that no writer holds: for the temporary files a batch
// worker said it made, once the worker has died. False when it is not (or no longer) there.
bool RemoveAbandonedTemporary(const std::string &path);

}  // namespace vswpgbatch
