// Where each input's picture goes: DIR, then the input's place below the folder it was found in
// (the tree mirrored), then its name with the extension of the format.
#pragma once

#include <string>
#include <vector>

#include "convert/batch/file_record.h"
#include "convert/batch/input_list.h"

namespace vswpgbatch {

// dir/relative.extension.
std::string OutputPath(const std::string &dir, const std::string &relative, const std::string &extension);

// Creates the folder and every missing folder above it (DIR, as the user names it: its links are
// followed; the folders below it are made by convert/batch/output_file.h, which follows none). False
// with the system's words in error.
bool MakeFolders(const std::string &folder, std::string &error);

// Marks as failed each input whose output would land on an input file (the same path, or the same
// file through a link), and each input whose output is already that of an earlier input in the
// list: a batch never writes over what it reads, nor one picture over another. records[i] holds
// inputs[i] with its output path set.
void MarkConflicts(const std::vector<Input> &inputs, std::vector<FileRecord> &records);

}  // namespace vswpgbatch
