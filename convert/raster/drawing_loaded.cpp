// The drawing of wpgconv: its own library, libvswpgdraw.so, loaded at the first call that needs it,
// so that a command that never draws (info, trace, a batch's parent until it converts) starts
// without Cairo, fontconfig and the X libraries under them. It is looked for where libvswpg.so is:
// VSWPG_DRAWING_LIBRARY when set, else beside the running executable, else in the installed
// library folder next to the executable's.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

#include "convert/raster/drawing_table.h"
#include "host/loader.h"

namespace vswpgconv {

namespace {

struct Loaded {
    const DrawingTable *table = nullptr;
    std::string error;
};

std::once_flag gOnce;
std::atomic<const Loaded *> gLoaded{nullptr};  // set once, when loading was tried

const Loaded &Load() {
    static Loaded loaded;  // the library stays for the process
    std::call_once(gOnce, [] {
        const char *env = std::getenv("VSWPG_DRAWING_LIBRARY");
        const std::string path =
            env != nullptr && env[0] != '\0' ? env : vswpghost::BesideExecutable({"libvswpgdraw.so"});
        dlerror();
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char *why = dlerror();
            loaded.error = "the drawing library cannot be loaded (" + std::string(why != nullptr ? why : path) + ")";
            return;
        }
        void *symbol = ::dlsym(handle, kDrawingTableName);
        if (symbol == nullptr) {
            loaded.error = path + " has no " + kDrawingTableName;
            return;
        }
        const DrawingTable *(*entry)() = nullptr;
        static_assert(sizeof entry == sizeof symbol);
        std::memcpy(&entry, &symbol, sizeof entry);
        loaded.table = entry();
    });
    gLoaded.store(&loaded, std::memory_order_release);
    return loaded;
}

}  // namespace

const DrawingTable *Drawing() { return Load().table; }

std::string DrawingMissing() { return Load().error; }

void ReleaseDrawingCaches() {
    // Only what was loaded: a program that never drew has nothing to hand back.
    const Loaded *loaded = gLoaded.load(std::memory_order_acquire);
    if (loaded != nullptr && loaded->table != nullptr) loaded->table->releaseCaches();
}

}  // namespace vswpgconv
