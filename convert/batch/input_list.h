// The inputs of a batch: every FILE named, and every .wpg file (any case) in each FOLDER named,
// with -r in its whole tree, in one sorted list. The position in that list is what shards divide,
// so the list depends only on the arguments and the files, never on the order a folder lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vswpgbatch {

struct Input {
    std::string path;      // as found: the argument, or the folder argument joined with the names below
    std::string relative;  // where its output goes below DIR, without the extension
    uint64_t bytes = 0;
    // The file's identity, to know an output that would land on an input (0, 0: unknown).
    uint64_t device = 0, inode = 0;
    // Set when the input cannot even be listed (a FILE that does not exist or is a FIFO, a folder
    // that cannot be read): it stays in the list, as a failure with this reason.
    std::string error;
    // Set for an entry of a folder that the walk passes over (a link to nothing, a loop of links,
    // a FIFO named like a picture; with -r a link to a folder): it stays in the list, skipped with
    // this reason, and has no output.
    std::string passedOver;
};

// Whether a file name ends in ".wpg", in any case.
bool HasWpgExtension(const std::string &name);

// The output name of a file name: without its ".wpg" (any case); another extension stays, so that
// "a.wpg" and "a.bmp" do not meet in one output.
std::string OutputStem(const std::string &name);

// Symbolic links to files are followed; links to folders are not (a link cycle cannot loop the
// walk, and a tree is mirrored once). A file reached twice for the same output is listed once.
// Only regular files are inputs: a FIFO named on the command line fails at once.
std::vector<Input> FindInputs(const std::vector<std::string> &arguments, bool recursive);

}  // namespace vswpgbatch
