#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interrupt_cleanup.h"

namespace wpgconv {

namespace {

std::string Folder(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The file that path names once every symbolic link on the way is followed, whether or not it
// exists yet: a temporary file must go beside the file itself, so that the rename replaces the
// file and keeps the link. False (ELOOP in error) for a loop of links.
bool FollowLinks(std::string path, std::string &target, int &error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<size_t>(n));
        path = link[0] == '/' ? link : Folder(path) + link;
    }
    error = ELOOP;
    return false;
}

// Creates a file of a fresh name in folder: with mode 0666, the umask then gives the permissions
// a new file of the user gets.
int CreateTemporary(const std::string &folder, std::string &name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + ".wpgconv-";
        for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        int fd;
        do {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string &path, std::string &reason) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        return true;
    }
    // What is not a regular file, and the names the system gives to open descriptors and
    // devices (/dev/stdout may stand for a file the shell opened), are written in place.
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || StartsWith(path, "/dev/") || StartsWith(path, "/proc/"))) {
        if (S_ISDIR(st.st_mode)) {
            reason = std::string("cannot write the file: ") + std::strerror(EISDIR);
            return false;
        }
        do {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            reason = std::string("cannot write the file: ") + std::strerror(errno);
            return false;
        }
        ownsFd_ = true;
        return true;
    }
    int error = 0;
    if (!FollowLinks(path, target_, error)) {
        reason = std::string("cannot write the file: ") + std::strerror(error);
        return false;
    }
    {
        InterruptsHeld held;
        fd_ = CreateTemporary(Folder(target_), temporary_);
        if (fd_ < 0) {
            reason = std::string("cannot create the file: ") + std::strerror(errno);
            temporary_.clear();
            return false;
        }
        slot_ = RegisterTemporary(temporary_);
    }
    ownsFd_ = true;
    // The new file takes the place of the old one with its owner and permissions.
    if (exists) {
        if (::geteuid() == 0 && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Keeping root as the owner is the safe failure: the permissions still follow.
        }
        ::fchmod(fd_, st.st_mode & 07777);
    }
    return true;
}

bool OutputFile::Commit(std::string &reason) {
    if (temporary_.empty()) {
        if (!ownsFd_) return true;
        ownsFd_ = false;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            reason = std::strerror(errno);
            return false;
        }
        return true;
    }
    if (::fsync(fd_) != 0) {
        reason = std::strerror(errno);
        Discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    ownsFd_ = false;
    if (::close(fd) != 0 && errno != EINTR) {
        reason = std::strerror(errno);
        Discard();
        return false;
    }
    InterruptsHeld held;
    const bool renamed = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!renamed) {
        reason = std::strerror(errno);
        ::unlink(temporary_.c_str());
    }
    UnregisterTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
    return renamed;
}

void OutputFile::Discard() {
    if (ownsFd_) ::close(fd_);
    ownsFd_ = false;
    fd_ = -1;
    if (temporary_.empty()) return;
    InterruptsHeld held;
    ::unlink(temporary_.c_str());
    UnregisterTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
}

}  // namespace wpgconv
