#include "input_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vswpgbatch {

namespace {

// Repeated slashes and a trailing one removed, so that "pics/" and "pics" list the same paths and
// one path named twice is found as one.
std::string Tidy(const std::string &path) {
    std::string out;
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string BaseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string &folder, const std::string &name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

Input Failure(const std::string &path, const std::string &relative, const std::string &what, int error) {
    Input input;
    input.path = path;
    input.relative = relative;
    input.error = what + ": " + std::strerror(error);
    return input;
}

Input PassedOver(const std::string &path, std::string reason) {
    Input input;
    input.path = path;
    input.passedOver = std::move(reason);
    return input;
}

// What a file that is not a regular one is, in words.
const char *KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISDIR(mode)) return "a folder";
    return "no regular file";
}

// Why a symbolic link could not be followed.
std::string BrokenLink(int error) {
    if (error == ENOENT) return "a symbolic link to nothing (its target does not exist): passed over";
    if (error == ELOOP) return "a loop of symbolic links: passed over";
    return std::string("a symbolic link that cannot be followed: passed over (") + std::strerror(error) + ")";
}

// Lists one folder into inputs; its sub-folders go onto pending when recursive. Every entry that
// looks like a picture but is not converted (a link to nothing, a loop of links, a FIFO), and with
// -r every link to a folder, gets a line of its own with the reason.
void ListFolder(const std::string &folder, const std::string &relative, bool recursive, std::vector<Input> &inputs,
                std::vector<std::pair<std::string, std::string>> &pending) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        inputs.push_back(Failure(folder, "", "cannot read the folder", error));
        return;
    }
    for (;;) {
        // readdir says an error only through errno, which the calls between would leave set.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) inputs.push_back(Failure(folder, "", "cannot read the folder", errno));
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        const std::string path = Join(folder, name);
        const std::string below = relative.empty() ? name : relative + "/" + name;
        if (S_ISDIR(st.st_mode)) {
            if (recursive) pending.emplace_back(path, below);
            continue;
        }
        const bool picture = HasWpgExtension(name);
        if (S_ISLNK(st.st_mode)) {
            if (::fstatat(fd, name.c_str(), &st, 0) != 0) {
                if (picture) inputs.push_back(PassedOver(path, BrokenLink(errno)));
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                if (recursive)
                    inputs.push_back(PassedOver(path, "a symbolic link to a folder: passed over (links to folders are not followed)"));
                continue;
            }
        }
        if (!picture) continue;
        if (!S_ISREG(st.st_mode)) {
            // A FIFO would hold its worker until someone writes to it; a device is no picture.
            inputs.push_back(PassedOver(path, std::string(KindOf(st.st_mode)) + ", not a regular file: passed over"));
            continue;
        }
        Input input;
        input.path = path;
        input.relative = relative.empty() ? OutputStem(name) : relative + "/" + OutputStem(name);
        input.bytes = static_cast<uint64_t>(st.st_size);
        input.device = st.st_dev;
        input.inode = st.st_ino;
        inputs.push_back(std::move(input));
    }
    ::closedir(dir);
}

}  // namespace

bool HasWpgExtension(const std::string &name) {
    if (name.size() < 4) return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'w' && (tail[2] | 0x20) == 'p' && (tail[3] | 0x20) == 'g';
}

std::string OutputStem(const std::string &name) {
    return HasWpgExtension(name) && name.size() > 4 ? name.substr(0, name.size() - 4) : name;
}

std::vector<Input> FindInputs(const std::vector<std::string> &arguments, bool recursive) {
    std::vector<Input> inputs;
    // An explicit stack: the depth of a tree does not reach the depth of the call stack.
    std::vector<std::pair<std::string, std::string>> pending;
    for (const std::string &argument : arguments) {
        const std::string path = Tidy(argument);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            inputs.push_back(Failure(path, OutputStem(BaseName(path)), "cannot open the file", errno));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            pending.emplace_back(path, "");
            while (!pending.empty()) {
                const auto [folder, relative] = pending.back();
                pending.pop_back();
                ListFolder(folder, relative, recursive, inputs, pending);
            }
            continue;
        }
        // A file named on the command line is converted whatever its name, if it is a regular file:
        // a FIFO would hold its worker until someone writes to it.
        if (!S_ISREG(st.st_mode)) {
            Input input;
            input.path = path;
            input.relative = OutputStem(BaseName(path));
            input.error = std::string("is ") + KindOf(st.st_mode) +
                          ", not a regular file: a batch converts regular files only (convert it alone: "
                          "wpgconv convert FILE OUT)";
            inputs.push_back(std::move(input));
            continue;
        }
        Input input;
        input.path = path;
        input.relative = OutputStem(BaseName(path));
        input.bytes = static_cast<uint64_t>(st.st_size);
        input.device = st.st_dev;
        input.inode = st.st_ino;
        inputs.push_back(std::move(input));
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input &a, const Input &b) { return a.path < b.path; });
    // One file reached twice for the same output ("pics" and "pics/a.wpg", or "./a.wpg" and "a.wpg")
    // is one input; the first path in the order stays.
    std::set<std::tuple<uint64_t, uint64_t, std::string>> seen;
    std::vector<Input> unique;
    for (Input &input : inputs) {
        const bool known = input.error.empty() && input.passedOver.empty() &&
                           !seen.insert({input.device, input.inode, input.relative}).second;
        if (!known && (unique.empty() || unique.back().path != input.path)) unique.push_back(std::move(input));
    }
    return unique;
}

}  // namespace vswpgbatch
