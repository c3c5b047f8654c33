#include "convert/pdf/strip_deflater.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

#include "convert/sink/job_pool.h"

namespace vswpgconv {

// libdeflate's compressor of one level: allocated once a thread, kept from strip to strip.
struct StripDeflater::Compressor {
    explicit Compressor(int level) : c(libdeflate_alloc_compressor(level)) {}
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;
    ~Compressor() {
        if (c != nullptr) libdeflate_free_compressor(c);
    }
    libdeflate_compressor *c;
};

struct StripDeflater::Job {
    std::string in;
    std::vector<uint8_t> out;
    bool done = false;  // under the pool's lock while a pool has the job
    // Static words, so that reporting a failure allocates nothing.
    const char *error = nullptr;
};

namespace {

// Compresses one strip into a whole zlib stream. Runs in a worker or in the caller; touches only
// the job.
void Compress(StripDeflater::Job &job, libdeflate_compressor *c) {
    if (c == nullptr) {
        job.error = "out of memory while starting the PDF compressor";
        return;
    }
    try {
        job.out.resize(libdeflate_zlib_compress_bound(c, job.in.size()));
    } catch (const std::bad_alloc &) {
        job.error = "out of memory while compressing the PDF content";
        return;
    }
    const size_t made = libdeflate_zlib_compress(c, job.in.data(), job.in.size(), job.out.data(), job.out.size());
    if (made == 0) {
        job.error = "cannot compress the PDF content";
        return;
    }
    job.out.resize(made);
}

}  // namespace

// Each thread keeps a compressor of the level from strip to strip.
class StripDeflater::Pool : public JobPool<StripDeflater::Job> {
public:
    Pool(unsigned threads, int level)
        : JobPool(threads, [level] {
              auto compressor = std::make_shared<Compressor>(level);
              return Worker([compressor](Job &job) { Compress(job, compressor->c); });
          }) {}
};

StripDeflater::StripDeflater(int level, unsigned threads) : level_(std::clamp(level, 1, 12)) {
    unsigned machine = std::thread::hardware_concurrency();
    if (machine == 0) machine = 1;
    threads_ = threads == 0 ? std::min(machine, kMaxThreads) : std::min(threads, 64u);
    maxInFlight_ = std::max<size_t>(2, size_t{threads_} * 2);
}

StripDeflater::~StripDeflater() { pool_.reset(); }

bool StripDeflater::ready() const {
    if (inFlight_.empty()) return false;
    const Job *front = inFlight_.front().get();
    return pool_ ? pool_->Done(front) : front->done;
}

bool StripDeflater::Push(std::string &content) {
    if (error_ != nullptr) return false;
    if (full()) {
        error_ = "a PDF strip pushed while the compressor was full";
        return false;
    }
    try {
        std::unique_ptr<Job> job;
        if (!spare_.empty()) {
            job = std::move(spare_.back());
            spare_.pop_back();
        } else {
            job = std::make_unique<Job>();
        }
        job->in.swap(content);
        content.clear();
        job->done = false;
        job->error = nullptr;
        inFlight_.push_back(std::move(job));
    } catch (const std::bad_alloc &) {
        error_ = "out of memory while compressing the PDF content";
        return false;
    }
    Job *job = inFlight_.back().get();
    // Threads start with the second strip: a page of one strip never pays for them.
    if (!pool_ && threads_ > 1 && ++pushed_ > 1) {
        try {
            pool_ = std::make_unique<Pool>(threads_, level_);
            if (pool_->size() == 0) pool_.reset();
        } catch (const std::exception &) {
            pool_.reset();
        }
        if (!pool_) threads_ = 1;
    }
    if (pool_) {
        try {
            pool_->Push(job);
            return true;
        } catch (const std::bad_alloc &) {
            // Compressed here instead: no worker ever sees the job, so its mark is the caller's.
        }
    }
    try {
        if (!inline_) inline_ = std::make_unique<Compressor>(level_);
    } catch (const std::bad_alloc &) {
        error_ = "out of memory while compressing the PDF content";
        return false;
    }
    Compress(*job, inline_->c);
    job->done = true;
    return true;
}

bool StripDeflater::Pop(std::vector<uint8_t> &out) {
    if (inFlight_.empty()) {
        error_ = "no PDF strip to take";
        return false;
    }
    Job *front = inFlight_.front().get();
    if (pool_) pool_->Wait(front);
    std::unique_ptr<Job> job = std::move(inFlight_.front());
    inFlight_.pop_front();
    if (job->error != nullptr) {
        if (error_ == nullptr) error_ = job->error;
        return false;
    }
    out.swap(job->out);
    try {
        spare_.push_back(std::move(job));
    } catch (const std::bad_alloc &) {
        // A job not kept for reuse is simply freed.
    }
    return true;
}

}  // namespace vswpgconv
