// Writes a folder of random level-2 pictures that look like real clip art (clip_art.h): for the
// level-2 benchmark, for a fuzzer's corpus and for tests. The same seed gives the same files, and
// picture N is the same whatever COUNT is.
// Usage: mkwpg2 FOLDER COUNT [SEED] [--objects N]   (pictures FOLDER/NNNNN.wpg)
//   --objects N   N objects at the top level of every picture (default: 20 to 400, as typical
//                 clip art); pictures of at most 10 keep their bitmaps small, for a fuzz corpus
// A file that is already there is not written over: the run stops with its name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clip_art.h"

namespace {

bool Number(const char *text, uint64_t max, uint64_t &value) {
    char *end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || v > max) return false;
    value = v;
    return true;
}

// Writes the whole file beside its name first and links it in only when complete, so that no
// picture is ever left half written and nothing of the same name is replaced.
bool Save(const std::string &path, const wpg2test::Bytes &bytes) {
    const std::string part = path + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "mkwpg2: %s: %s\n", part.c_str(), std::strerror(errno));
        return false;
    }
    int error = 0;
    for (size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n == 0) error = EIO;
        else if (errno != EINTR) error = errno;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::link(part.c_str(), path.c_str()) != 0) error = errno;
    ::unlink(part.c_str());
    if (error != 0) std::fprintf(stderr, "mkwpg2: %s: %s\n", path.c_str(), std::strerror(error));
    return error == 0;
}

}  // namespace

int main(int argc, char **argv) {
    const char *usage = "Usage: mkwpg2 FOLDER COUNT [SEED] [--objects N]\n";
    std::string folder;
    uint64_t count = 0, seed = 1, objects = 0;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool ok = true;
        if (arg == "--objects") {
            ok = i + 1 < argc && Number(argv[++i], 1000000, objects);
        } else if (positional == 0) {
            folder = arg;
            ok = !folder.empty();
            ++positional;
        } else if (positional == 1) {
            ok = Number(argv[i], 10000000, count);
            ++positional;
        } else if (positional == 2) {
            ok = Number(argv[i], UINT64_MAX, seed);
            ++positional;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "mkwpg2: %s: not understood (COUNT up to 10000000, --objects up to 1000000)\n%s",
                         argv[i], usage);
            return 2;
        }
    }
    if (positional < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "mkwpg2: %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    const mkwpg2::ClipArtSize size{static_cast<uint32_t>(objects)};
    for (uint64_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05llu.wpg", static_cast<unsigned long long>(i));
        if (!Save(folder + name, mkwpg2::ClipArt(seed, i, size))) return 1;
    }
    return 0;
}
