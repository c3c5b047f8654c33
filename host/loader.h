// Loads libvswpg.so at run time, the way a foreign host does: dlopen, look up VwGetRtns, fill the
// entry table at interface level 19. The library is unloaded when the Loader goes.
#pragma once

#include <string>
#include <vector>

#include "vswpg/vswpg.h"

namespace vswpghost {

// The interface level the host asks for: the entry table with every slot, VwDoSpecial included.
constexpr uint32_t kInterfaceLevel = VW_LEVEL_DO_SPECIAL;

// Where the library is looked for when no path is given: the path in the environment variable
// VSWPG_LIBRARY when it is set and not empty (a path, never searched for), else libvswpg.so beside
// the running executable, else the installed library folder next to the executable's.
std::string DefaultLibraryPath();

// The first of the file names that is beside the running executable or in the installed library
// folder next to the executable's; the first name beside the executable when none is.
std::string BesideExecutable(const std::vector<std::string> &names);

class Loader {
public:
    Loader() = default;
    Loader(const Loader &) = delete;
    Loader &operator=(const Loader &) = delete;
    ~Loader() { Unload(); }

    // Loads the library at path (an empty path: DefaultLibraryPath()). False with error() set
    // when the library cannot be loaded or has no VwGetRtns. A name without a slash is taken as a
    // file in the working folder, not searched for.
    bool Load(const std::string &path = {});
    void Unload();

    bool loaded() const { return handle_ != nullptr; }
    const VwRtns &rtns() const { return rtns_; }
    const std::string &path() const { return path_; }
    const std::string &error() const { return error_; }

private:
    void *handle_ = nullptr;
    VwRtns rtns_{};
    std::string path_;
    std::string error_;
};

}  // namespace vswpghost
