#include "batch_run.h"

#include <chrono>
#include <map>
#include <set>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/batch/input_list.h"
#include "convert/batch/output_file.h"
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
// converted in the second its input was copied. A symbolic link in DIR is never up to date: the
// worker refuses it with the reason.
bool UpToDate(const FileRecord &record, uint64_t &outputBytes) {
    struct stat in, out;
    if (::stat(record.input.c_str(), &in) != 0 || ::lstat(record.output.c_str(), &out) != 0 || !S_ISREG(out.st_mode))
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
        } else if (!inputs[i].passedOver.empty()) {
            all[i].status = Status::Skipped;
            all[i].reason = inputs[i].passedOver;
        }
    }
    MarkConflicts(inputs, all);
    return all;
}

// The report is neither an input, nor an output, nor any other picture: it is written from the
// start and would replace either.
std::string ReportClash(const std::string &report, const std::vector<Input> &inputs, const std::vector<FileRecord> &all) {
    struct stat st;
    if (::stat(report.c_str(), &st) == 0)
        for (const Input &input : inputs)
            if (input.device == st.st_dev && input.inode == st.st_ino)
                return "the report " + report + " is an input file: it is not written over";
    for (const FileRecord &record : all)
        if (record.output == report) return "the report " + report + " is the output of " + record.input;
    if (report != "-" && NamesWpgPicture(report))
        return "the report " + report + " is a WPG picture (or ends in .wpg): it is not written over";
    return "";
}

// Removes what killed workers of an earlier run left beside the outputs of this run: in each
// folder of those outputs, the temporary files of their names that no writer holds.
void RemoveAbandoned(const std::vector<FileRecord> &records, const std::string &outDir) {
    const std::string prefix = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
    std::map<std::string, std::set<std::string>> namesByFolder;
    for (const FileRecord &record : records) {
        if (record.output.rfind(prefix, 0) != 0) continue;
        const std::string relative = record.output.substr(prefix.size());
        const size_t slash = relative.rfind('/');
        namesByFolder[slash == std::string::npos ? "" : relative.substr(0, slash)].insert(
            slash == std::string::npos ? relative : relative.substr(slash + 1));
    }
    for (const auto &[folder, names] : namesByFolder) RemoveAbandonedTemporaries(outDir, folder, names);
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
    // From the start, so that a stop while the inputs are searched for ends the batch as asked.
    StopSignals stop;
    if (!MakeFolders(options.outDir, result.error)) return result;

    const std::vector<Input> inputs = FindInputs(options.arguments, options.recursive);
    std::vector<FileRecord> all = Plan(inputs, options);
    const bool reporting = !options.reportPath.empty();
    if (reporting) {
        result.error = ReportClash(options.reportPath, inputs, all);
        if (!result.error.empty()) return result;
    }

    std::vector<FileRecord> &records = result.records;
    for (size_t i = 0; i < all.size(); ++i)
        if (options.shard.Holds(i)) records.push_back(std::move(all[i]));
    RemoveAbandoned(records, options.outDir);

    // Read before the report is written anew: an up-to-date output that was partial stays so.
    const std::map<std::string, FileRecord> partials =
        options.update && reporting ? EarlierPartials(options.reportPath) : std::map<std::string, FileRecord>();
    ReportFile report;
    if (reporting && !report.Open(options.reportPath, result.error)) return result;

    std::vector<size_t> work;  // indices into records
    size_t done = 0, failed = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        FileRecord &record = records[i];
        if (record.status == Status::Failed) {
            ++done, ++failed;
        } else if (record.status == Status::Skipped) {
            ++done;
        } else if (options.update && UpToDate(record, record.outputBytes)) {
            const auto earlier = partials.find(record.input);
            if (earlier != partials.end() && earlier->second.output == record.output) {
                record.status = Status::Partial;
                record.reason = earlier->second.reason;
            } else {
                record.status = Status::Skipped;
                record.reason = "up to date";
            }
            ++done;
        } else {
            work.push_back(i);
            continue;
        }
        report.Add(record);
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
        return convert(record.input, record.output, options.outDir);
    };
    callbacks.done = [&](size_t job, const WorkResult &made, double seconds) {
        FileRecord &record = records[work[job]];
        record.status = made.status;
        record.reason = made.reason;
        record.level = made.level;
        record.pagesLeftOut = made.status != Status::Failed && made.pagesLeftOut;
        record.outputBytes = made.status == Status::Failed ? 0 : made.outputBytes;
        record.seconds = seconds;
        reported[work[job]] = true;
        report.Add(record);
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
    if (reporting) report.Close(result.reportError);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace vswpgbatch
