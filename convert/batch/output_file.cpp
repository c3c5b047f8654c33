#include "convert/batch/output_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "convert/batch/input_list.h"
#include "convert/batch/interrupt_cleanup.h"

namespace vswpgbatch {

namespace {

// A temporary file is ".NAME.wpgconv-XXXXXXXX" beside NAME: hidden, and known for whose it is.
constexpr char kTemporaryMark[] = ".wpgconv-";
constexpr size_t kRandomLetters = 8;
// Of a long NAME it keeps the first bytes: a name has at most 255.
constexpr size_t kStemBytes = 200;

std::string Words(const char *doing, int error) { return std::string(doing) + ": " + std::strerror(error); }

std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The system's own names: of devices, and of open descriptors (/dev/stdout may stand for a file
// the shell opened), which a rename would replace for the whole machine.
bool UnderSystemFolder(const std::string &path) { return StartsWith(path, "/dev/") || StartsWith(path, "/proc/"); }

// The descriptor that a name of an open descriptor stands for; -1 when path is no such name.
int NamedDescriptor(const std::string &path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!StartsWith(path, prefix)) continue;
        const char *first = path.c_str() + std::strlen(prefix), *last = path.c_str() + path.size();
        int fd = -1;
        const auto [end, ec] = std::from_chars(first, last, fd);
        return first != last && ec == std::errc() && end == last ? fd : -1;
    }
    return -1;
}

int OpenAt(int folder, const std::string &name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The file that path names once every symbolic link on the way is followed, whether or not it
// exists yet: a temporary file must go beside the file itself, so that the rename replaces the
// file and keeps the link. A link into /dev or /proc ends the walk there, where nothing is
// renamed over. False (ELOOP in error) for a loop of links.
bool FollowLinks(std::string path, std::string &target, int &error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (UnderSystemFolder(path) || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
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
        path = link[0] == '/' ? link : FolderOf(path) + link;
    }
    error = ELOOP;
    return false;
}

// The folder below top along relative ("a/b"), one name at a time and through no symbolic link;
// the missing ones are made when create. -1 with the reason.
int OpenFolderBelow(const std::string &top, const std::string &relative, bool create, std::string &reason) {
    int fd = OpenAt(AT_FDCWD, top.empty() ? "." : top, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        reason = Words(("cannot open the folder " + top).c_str(), errno);
        return -1;
    }
    std::string shown = top;
    for (size_t at = 0; at < relative.size();) {
        size_t end = relative.find('/', at);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        shown += (shown.empty() || shown.back() == '/' ? "" : "/") + part;
        if (part == "..") {
            ::close(fd);
            reason = "the folder " + shown + " is outside " + top + ": a batch writes only inside its folder";
            return -1;
        }
        int next = OpenAt(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
                reason = Words(("cannot create the folder " + shown).c_str(), errno);
                ::close(fd);
                return -1;
            }
            next = OpenAt(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        }
        if (next < 0) {
            const int error = errno;
            struct stat st;
            if (::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                reason = "the folder " + shown + " is a symbolic link, which a batch does not follow inside " + top +
                         " (remove the link, or give another -o)";
            else
                reason = Words(("cannot open the folder " + shown).c_str(), error);
            ::close(fd);
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

// The start of the name of every temporary file of name.
std::string TemporaryStem(const std::string &name) { return "." + name.substr(0, kStemBytes) + kTemporaryMark; }

// The NAME (its first kStemBytes) whose temporary file entry is named as, or empty.
std::string StemOfTemporary(const std::string &entry) {
    const size_t mark = entry.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark < 2 || entry[0] != '.' ||
        entry.size() != mark + std::strlen(kTemporaryMark) + kRandomLetters)
        return "";
    return entry.substr(1, mark - 1);
}

// Removes name from folder when it is a regular file that no writer holds locked.
bool RemoveIfAbandoned(int folder, const std::string &name) {
    const int fd = OpenAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat held, there;
    bool removed = false;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == held.st_dev &&
        there.st_ino == held.st_ino)
        removed = ::unlinkat(folder, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string &path, std::string &reason, Mode mode) {
    bool handled = false;
    if (!OpenSpecial(path, reason, handled)) return false;
    if (handled) return true;
    std::string target;
    int error = 0;
    if (!FollowLinks(path, target, error)) {
        reason = Words("cannot write the file", error);
        return false;
    }
    const std::string folderPath = FolderOf(target);
    folder_ = OpenAt(AT_FDCWD, folderPath.empty() ? "." : folderPath, O_RDONLY | O_DIRECTORY);
    if (folder_ < 0) {
        reason = Words("cannot create the file", errno);
        return false;
    }
    name_ = NameOf(target);
    if (const int named = NamedDescriptor(target); named >= 0) {
        CloseFolder();
        return OpenSpecial(target, reason, handled);
    }
    if (UnderSystemFolder(target)) return OpenInPlace(folder_, name_, reason);
    struct stat st;
    const bool exists = ::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(st.st_mode)) return OpenInPlace(folder_, name_, reason);
    if (mode == Mode::Journal) {
        fd_ = OpenAt(folder_, name_, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW, 0666);
        if (fd_ < 0) {
            reason = Words("cannot create the file", errno);
            return false;
        }
        ownsFd_ = true;
        CloseFolder();
        return true;
    }
    return StartTemporary(folder_, folderPath, name_, exists ? &st : nullptr, reason);
}

bool OutputFile::OpenInside(const std::string &folder, const std::string &relative, std::string &reason) {
    const std::string shown = folder.empty() || folder.back() == '/' ? folder + relative : folder + "/" + relative;
    folder_ = OpenFolderBelow(folder, FolderOf(relative), true, reason);
    if (folder_ < 0) return false;
    name_ = NameOf(relative);
    if (name_.empty() || name_ == "." || name_ == "..") {
        reason = Words("cannot write the file", EISDIR);
        return false;
    }
    if (UnderSystemFolder(shown)) return OpenInPlace(folder_, name_, reason);
    struct stat st;
    const bool exists = ::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        reason = "is a symbolic link, which a batch does not follow inside " + folder +
                 ": it stays as it is (remove it to write the picture there)";
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) return OpenInPlace(folder_, name_, reason);
    return StartTemporary(folder_, FolderOf(shown), name_, exists ? &st : nullptr, reason);
}

// Standard output, the names of open descriptors, and what lies where the system keeps its
// devices and descriptors or is no regular file: all written in place.
bool OutputFile::OpenSpecial(const std::string &path, std::string &reason, bool &handled) {
    handled = true;
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        return true;
    }
    if (const int named = NamedDescriptor(path); named >= 0) {
        fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) {
            reason = Words("cannot write the file", errno);
            return false;
        }
        ownsFd_ = true;
        return true;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return OpenInPlace(AT_FDCWD, path, reason);
    handled = false;
    return true;
}

bool OutputFile::OpenInPlace(int folder, const std::string &name, std::string &reason) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
        reason = Words("cannot write the file", EISDIR);
        return false;
    }
    fd_ = OpenAt(folder, name, O_WRONLY | O_CREAT, 0666);
    if (fd_ < 0) {
        reason = Words("cannot write the file", errno);
        return false;
    }
    ownsFd_ = true;
    // A regular file written in place holds the new bytes only; a device or FIFO has no length.
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0) {
        reason = Words("cannot write the file", errno);
        return false;
    }
    CloseFolder();
    return true;
}

// Creates a file of a fresh name beside name: with mode 0666, the umask then gives the
// permissions a new file of the user gets. It is locked for as long as it is open.
bool OutputFile::StartTemporary(int folder, const std::string &folderPath, const std::string &name,
                                const struct stat *existing, std::string &reason) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    InterruptsHeld held;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = TemporaryStem(name);
        for (size_t i = 0; i < kRandomLetters; ++i) temporary_ += kLetters[random() % (sizeof kLetters - 1)];
        fd_ = OpenAt(folder, temporary_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        reason = Words("cannot create the file", errno);
        temporary_.clear();
        return false;
    }
    ownsFd_ = true;
    ::flock(fd_, LOCK_EX | LOCK_NB);
    slot_ = RegisterTemporary(folderPath + temporary_);
    // The new file takes the place of the old one with its owner and permissions.
    if (existing != nullptr) {
        if (::geteuid() == 0 && ::fchown(fd_, existing->st_uid, existing->st_gid) != 0) {
            // Keeping root as the owner is the safe failure: the permissions still follow.
        }
        ::fchmod(fd_, existing->st_mode & 07777);
    }
    return true;
}

bool OutputFile::Commit(std::string &reason) {
    if (temporary_.empty()) {
        CloseFolder();
        if (!ownsFd_) return true;
        ownsFd_ = false;
        const int fd = fd_;
        fd_ = -1;
        struct stat st;
        const bool synced = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fsync(fd) == 0;
        const int error = errno;
        if ((::close(fd) != 0 && errno != EINTR) || !synced) {
            reason = std::strerror(synced ? errno : error);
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
    const bool renamed = ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0;
    if (!renamed) {
        reason = std::strerror(errno);
        ::unlinkat(folder_, temporary_.c_str(), 0);
    }
    UnregisterTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
    CloseFolder();
    return renamed;
}

void OutputFile::Discard() {
    if (ownsFd_) ::close(fd_);
    ownsFd_ = false;
    fd_ = -1;
    if (!temporary_.empty()) {
        InterruptsHeld held;
        ::unlinkat(folder_, temporary_.c_str(), 0);
        UnregisterTemporary(slot_);
        slot_ = -1;
        temporary_.clear();
    }
    CloseFolder();
}

void OutputFile::CloseFolder() {
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
}

bool NamesWpgPicture(const std::string &path) { return HasWpgExtension(path) || HoldsWpgPicture(path); }

bool HoldsWpgPicture(const std::string &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = OpenAt(AT_FDCWD, path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    char head[4] = {};
    ssize_t n;
    do {
        n = ::read(fd, head, sizeof head);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == 4 && std::memcmp(head, "\xFFWPC", 4) == 0;
}

size_t RemoveAbandonedTemporaries(const std::string &folder, const std::string &relative,
                                  const std::set<std::string> &names) {
    std::string reason;
    const int fd = OpenFolderBelow(folder, relative, false, reason);
    if (fd < 0) return 0;
    std::set<std::string> stems;
    for (const std::string &name : names) stems.insert(name.substr(0, kStemBytes));
    std::vector<std::string> found;
    const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed)) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string stem = StemOfTemporary(entry->d_name);
            if (!stem.empty() && stems.count(stem) != 0) found.push_back(entry->d_name);
        }
        ::closedir(dir);
    } else if (listed >= 0) {
        ::close(listed);
    }
    size_t removed = 0;
    for (const std::string &name : found) removed += RemoveIfAbandoned(fd, name) ? 1 : 0;
    ::close(fd);
    return removed;
}

bool RemoveAbandonedTemporary(const std::string &path) {
    if (StemOfTemporary(NameOf(path)).empty()) return false;
    const std::string folderPath = FolderOf(path);
    const int folder = OpenAt(AT_FDCWD, folderPath.empty() ? "." : folderPath, O_RDONLY | O_DIRECTORY);
    if (folder < 0) return false;
    const bool removed = RemoveIfAbandoned(folder, NameOf(path));
    ::close(folder);
    return removed;
}

}  // namespace vswpgbatch
