// A batch from start to end: the inputs found and sorted, this shard's share taken, outputs named
// and checked, what killed workers of an earlier run left removed, up-to-date ones skipped, the
// rest converted by the worker pool, the report written as they finish.
// The conversion itself is given by the caller and runs in the workers only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "convert/batch/file_record.h"
#include "convert/batch/shard.h"
#include "convert/batch/worker_pool.h"

namespace vswpgbatch {

struct BatchOptions {
    std::vector<std::string> arguments;  // FILE and FOLDER
    std::string outDir;
    std::string extension = "svg";
    bool recursive = false;
    size_t workers = 1;
    double timeoutSeconds = 0;
    // An input whose output exists and is not older is skipped.
    bool update = false;
    Shard shard;
    std::string reportPath;  // empty: no report
    bool progress = false;   // draw the progress bar on standard error
};

struct BatchResult {
    std::vector<FileRecord> records;  // this shard's inputs, in the sorted order
    double seconds = 0;
    // Set when the batch could not start (DIR or the report cannot be made): nothing was converted.
    std::string error;
    // Set when a line of the report could not be written.
    std::string reportError;
    int stopSignal = 0;  // the signal that stopped the batch early, or 0
};

// Converts input into output, which lies inside the folder outDir; runs in a worker process.
using ConvertFn =
    std::function<WorkResult(const std::string &input, const std::string &output, const std::string &outDir)>;

BatchResult RunBatch(const BatchOptions &options, const ConvertFn &convert);

// The number of processors this process may run on: the default number of workers.
size_t AvailableCores();

}  // namespace vswpgbatch
