/*
 * Joins output paths, creates a folder with its missing parents, and fails the records whose
 * output would hit an input or an earlier output. The clash check compares path text and also
 * device and inode, so the records need their output paths set first.
 */
#include "output_naming.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace vswpgbatch {

std::string OutputPath(const std::string &dir, const std::string &relative, const std::string &extension) {
    const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    return prefix + relative + "." + extension;
}

bool MakeFolders(const std::string &folder, std::string &error) {
    // Each folder on the way, from the top; another worker may create one at the same time.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        // The search starts at 1, so a leading slash gives no part of its own: /a/b yields /a,
        // then /a/b.
        const std::string part = folder.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos) break;
    }
    // EEXIST also covers a plain file of that name, so this check decides.
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot create the folder " + folder + ": " + std::strerror(errno == 0 ? ENOTDIR : errno);
        return false;
    }
    return true;
}

void MarkConflicts(const std::vector<Input> &inputs, std::vector<FileRecord> &records) {
    // All inputs are gathered first, so an output that hits a later input is found too.
    std::set<std::pair<uint64_t, uint64_t>> identities;
    std::map<std::string, size_t> byPath;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].device != 0 || inputs[i].inode != 0) identities.insert({inputs[i].device, inputs[i].inode});
        byPath.emplace(inputs[i].path, i);
    }
    std::map<std::string, size_t> firstOwner;
    for (size_t i = 0; i < records.size(); ++i) {
        FileRecord &record = records[i];
        if (record.status == Status::Failed || record.output.empty()) continue;
        struct stat st;
        if (byPath.count(record.output) != 0 ||
            (::stat(record.output.c_str(), &st) == 0 && identities.count({st.st_dev, st.st_ino}) != 0)) {
            record.status = Status::Failed;
            record.reason = "its output " + record.output + " is an input file: it is not written over";
            continue;
        }
        // The first index stays: if records 0 and 2 share a path, 2 fails and names the input of
        // 0. A record already failed claims no path.
        const auto [owner, fresh] = firstOwner.emplace(record.output, i);
        if (!fresh) {
            record.status = Status::Failed;
            record.reason = "its output " + record.output + " is already the output of " + records[owner->second].input;
        }
    }
}

}  // namespace vswpgbatch
