// Files in tests: the whole of a file, and a temporary folder that goes with everything in it.
#pragma once

#include <string>
#include <vector>

#include "wpg_builder.h"

namespace wpgtest {

// The bytes of the file at path; empty when it cannot be read.
std::string Slurp(const std::string &path);
Bytes SlurpBytes(const std::string &path);

// The golden pictures of the shared folder as paths, sorted, in share `share` of kGoldenShares
// (every kGoldenShares-th from the share-th): a test over all of them is that many tests, which
// ctest runs at the same time. Empty without the folder.
constexpr int kGoldenShares = 8;
std::vector<std::string> GoldenPictures(int share);
// The level-2 pictures of the shared folder (its golden2/), sorted; empty without it.
std::vector<std::string> Golden2Pictures();

// A folder of its own under /tmp for one test, removed with all it holds (folders too) when the
// object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string &prefix = "vswpg-test");
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }
    // name's path in the folder.
    std::string Path(const std::string &name) const { return path_ + "/" + name; }
    // Writes a file (and the folders it lies in) and returns its path.
    std::string Write(const std::string &name, const Bytes &bytes);
    std::string WriteText(const std::string &name, const std::string &text);

private:
    std::string path_;
};

}  // namespace wpgtest
