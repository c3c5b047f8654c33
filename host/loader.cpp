/*
 * Finds the filter library relative to the running program and keeps it loaded together with its
 * table of entry points. Load drops whatever was loaded before, opens the file, looks up VwGetRtns
 * and lets it fill rtns_. The table is usable only between a successful Load and the next Unload,
 * which zeroes it.
 */
#include "host/loader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace vswpghost {

namespace {

// The folder of the running executable, with its trailing slash; empty when it cannot be told.
std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    const std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Exists(const std::string &path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

std::string BesideExecutable(const std::vector<std::string> &names) {
    const std::string folder = ExecutableFolder();
    // The folder is the outer loop: any of the names beside the executable wins over the first
    // name in the library folder.
    for (const char *where : {"", VSWPG_BIN_TO_LIB "/"})
        for (const std::string &name : names)
            if (Exists(folder + where + name)) return folder + where + name;
    return names.empty() ? folder : folder + names[0];
}

std::string DefaultLibraryPath() {
    const char *env = std::getenv("VSWPG_LIBRARY");
    if (env != nullptr && env[0] != '\0') return env;
    const std::string folder = ExecutableFolder();
    const std::string candidates[] = {
        folder + "libvswpg.so",
        folder + "libvswpg.so.0",
        folder + VSWPG_BIN_TO_LIB "/libvswpg.so.0",
        folder + VSWPG_BIN_TO_LIB "/libvswpg.so",
    };
    for (const std::string &candidate : candidates)
        if (Exists(candidate)) return candidate;
    // With no candidate readable the first is returned all the same, and Load then reports the
    // failure.
    return candidates[0];
}

bool Loader::Load(const std::string &path) {
    Unload();
    error_.clear();
    path_ = path.empty() ? DefaultLibraryPath() : path;
    // dlopen searches the system folders for a bare name; a host loads the file it was given.
    const std::string open = path_.find('/') == std::string::npos ? "./" + path_ : path_;
    dlerror();
    handle_ = ::dlopen(open.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char *why = dlerror();
        error_ = why != nullptr ? why : "cannot load " + path_;
        return false;
    }
    void *symbol = ::dlsym(handle_, "VwGetRtns");
    if (symbol == nullptr) {
        error_ = path_ + ": no VwGetRtns in the library";
        Unload();
        return false;
    }
    VwGetRtnsFn getRtns;
    static_assert(sizeof getRtns == sizeof symbol);
    // dlsym yields an object pointer; copying its bytes avoids a cast to a function pointer.
    std::memcpy(&getRtns, &symbol, sizeof getRtns);
    // Slots that VwGetRtns leaves alone stay null.
    std::memset(&rtns_, 0, sizeof rtns_);
    getRtns(&rtns_, kInterfaceLevel);
    return true;
}

void Loader::Unload() {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
    // The entries pointed into the library just closed, so none may stay behind.
    std::memset(&rtns_, 0, sizeof rtns_);
}

}  // namespace vswpghost
