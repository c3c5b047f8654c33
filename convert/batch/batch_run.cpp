#include "batch_run.h"

#include <chrono>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/batch/input_list.h"
#include "convert/batch/output_naming.h"
#include "convert/batch/progress_bar.h"
#include "convert/batch/report_file.h"
#include "convert/batch/stop_signals.h"

namespace vswpgbatch {

namespace {

using Clock = std::chrono::steady_clock;

bool NotOlder(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// An output that exists and was written no earlier than its input was changed. Timestamps of the
// same instant count as up to date: file systems that keep whole seconds give them to a picture
// converted in the second its input was copied.
bool UpToDate(const FileRecord &record, uint64_t &outputBytes) {
    struct stat in, out;
    if (::stat(record.input.c_str(), &in) != 0 || ::stat(record.output.c_str(), &out) != 0 || !S_ISREG(out.st_mode))
        return false;
    outputBytes = static_cast<uint64_t>(out.st_size);
    return NotOlder(out.st_mtim, in.st_mtim);
}

// Every input named and checked, whatever the shard, so that each machine decides alike.
std::vector<FileRecord> Plan(const std::vector<Input> &inputs, const BatchOptions &options) {
    std::vector<FileRecord> all(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        all[i].input = inputs[i].path;
        all[i].inputBytes = inputs[i].bytes;
        if (!inputs[i].relative.empty()) all[i].output = OutputPath(options.outDir, inputs[i].relative, options.extension);
        if (!inputs[i].error.empty()) {
            all[i].status = Status::Failed;
            all[i].reason = inputs[i].error;
        }
    }
    MarkConflicts(inputs, all);
    return all;
}

// The report is neither an input nor an output: it is written last and would replace either.
std::string ReportClash(const std::string &report, const std::vector<Input> &inputs, const std::vector<FileRecord> &all) {
    struct stat st;
    if (::stat(report.c_str(), &st) == 0)
        for (const Input &input : inputs)
            if (input.device == st.st_dev && input.inode == st.st_ino)
                return "the report " + report + " is an input file: it is not written over";
    for (const FileRecord &record : all)
        if (record.output == report) return "the report " + report + " is the output of " + record.input;
    return "";
}

}  // namespace

size_t AvailableCores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<size_t>(CPU_COUNT(&set));
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<size_t>(online) : 1;
}

BatchResult RunBatch(const BatchOptions &options, const ConvertFn &convert) {
    const Clock::time_point start = Clock::now();
    BatchResult result;
    // From the start: a stop during the search for inputs leaves no temporary report behind.
    StopSignals stop;
    if (!MakeFolders(options.outDir, result.error)) return result;
    ReportFile report;
    if (!options.reportPath.empty() && !report.Open(options.reportPath, result.error)) return result;

    const std::vector<Input> inputs = FindInputs(options.arguments, options.recursive);
    std::vector<FileRecord> all = Plan(inputs, options);
    if (!options.reportPath.empty()) {
        result.error = ReportClash(options.reportPath, inputs, all);
        if (!result.error.empty()) return result;
    }

    std::vector<FileRecord> &records = result.records;
    for (size_t i = 0; i < all.size(); ++i)
        if (options.shard.Holds(i)) records.push_back(std::move(all[i]));

    std::vector<size_t> work;  // indices into records
    size_t done = 0, failed = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        FileRecord &record = records[i];
        if (record.status == Status::Failed) {
            ++done, ++failed;
        } else if (options.update && UpToDate(record, record.outputBytes)) {
            record.status = Status::Skipped;
            record.reason = "up to date";
            ++done;
        } else {
            work.push_back(i);
        }
    }

    ProgressBar bar(options.progress, STDERR_FILENO);
    bar.Start(done);
    bar.Update(done, records.size(), failed);
    std::vector<bool> reported(records.size(), true);
    for (size_t i : work) reported[i] = false;

    PoolOptions pool;
    pool.workers = options.workers;
    pool.timeoutSeconds = options.timeoutSeconds;
    pool.stopFd = stop.fd();
    PoolCallbacks callbacks;
    callbacks.work = [&](size_t job) {
        const FileRecord &record = records[work[job]];
        WorkResult made;
        if (!MakeParentFolders(record.output, made.reason)) return made;
        return convert(record.input, record.output);
    };
    callbacks.done = [&](size_t job, const WorkResult &made, double seconds) {
        FileRecord &record = records[work[job]];
        record.status = made.status;
        record.reason = made.reason;
        record.outputBytes = made.status == Status::Failed ? 0 : made.outputBytes;
        record.seconds = seconds;
        reported[work[job]] = true;
        ++done;
        if (made.status == Status::Failed) ++failed;
        bar.Update(done, records.size(), failed);
    };
    callbacks.tick = [&] { bar.Update(done, records.size(), failed); };
    RunWorkers(work.size(), pool, callbacks);
    bar.Clear();
    result.stopSignal = stop.received();

    // A stopped batch reports what it did; the inputs it never started are for the next run.
    if (result.stopSignal != 0) {
        std::vector<FileRecord> kept;
        for (size_t i = 0; i < records.size(); ++i)
            if (reported[i]) kept.push_back(std::move(records[i]));
        records = std::move(kept);
    }
    if (!options.reportPath.empty()) report.Commit(records, result.reportError);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace vswpgbatch
