/*
 * Reads whole files, lists the shared test pictures and keeps a temporary folder for one test.
 * Both listings sort their paths, so their order does not hang on the file system. TempFolder
 * makes its folder when constructed, fills it through Write and WriteText, and removes it when
 * destroyed.
 */
#include "files.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace wpgtest {

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes SlurpBytes(const std::string &path) {
    const std::string text = Slurp(path);
    return Bytes(text.begin(), text.end());
}

std::vector<std::string> GoldenPictures(int share) {
    std::vector<std::string> all;
    std::error_code error;
    // With an error code, a folder that cannot be opened gives the end iterator, so the list stays
    // empty and nothing is thrown.
    for (const auto &entry : std::filesystem::directory_iterator(std::string(VSWPG_SHARED_DIR) + "/golden", error))
        if (entry.path().extension() == ".wpg") all.push_back(entry.path().string());
    std::sort(all.begin(), all.end());
    std::vector<std::string> mine;
    // Share 2 of 8 takes indices 2, 10, 18 and so on; shares 0 to 7 together cover each picture
    // once.
    for (size_t i = static_cast<size_t>(share); i < all.size(); i += kGoldenShares) mine.push_back(all[i]);
    return mine;
}

std::vector<std::string> Golden2Pictures() {
    std::vector<std::string> all;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(VSWPG_SHARED_DIR) + "/golden2", error))
        if (entry.path().extension() == ".wpg") all.push_back(entry.path().string());
    std::sort(all.begin(), all.end());
    return all;
}

TempFolder::TempFolder(const std::string &prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp fills in the X's in pattern and returns a pointer into it, so path_ must copy the
    // name before pattern goes.
    const char *made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "cannot make a temporary folder";
    path_ = made != nullptr ? made : "";
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string &name, const Bytes &bytes) {
    return WriteText(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempFolder::WriteText(const std::string &name, const std::string &text) {
    const std::string full = Path(name);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ignored);
    // The unnamed stream closes at the end of this statement, so its buffer is flushed before the
    // path is returned.
    std::ofstream(full, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return full;
}

}  // namespace wpgtest
