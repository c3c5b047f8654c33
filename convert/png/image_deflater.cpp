#include "convert/png/image_deflater.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "convert/png/zlib_stream.h"
#include "convert/sink/job_pool.h"

namespace vswpgconv {


struct ImageDeflater::Job {
    // The row above the strip's first row (empty for the image's first strip), then the rows.
    std::vector<uint8_t> rows;
    size_t count = 0;
    bool hasPrev = false;
    bool final = false;
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> scratch;  // a row, for the adaptive filter choice
    std::vector<uint8_t> out;
    uint32_t adler = 1;
    // Set by the thread that compressed the strip, under the pool's lock; read by the caller
    // without it to see whether the front strip is ready.
    std::atomic<bool> done{false};
    // Static words, so that reporting a failure allocates nothing: a worker out of memory must not
    // throw again from its handler.
    const char *error = nullptr;
};

namespace {

// Filters and deflates one strip. Runs in a worker or in the caller; touches only the job.
// Each strip is a raw deflate stream (no zlib header: the deflater writes one for the whole image),
// on a stream state each thread keeps from strip to strip.
void Compress(ImageDeflater::Job &job, DeflateStream &stream, size_t rowBytes,
              const DeflateSettings &settings) {
    try {
        const uint8_t *prev = job.hasPrev ? job.rows.data() : nullptr;
        const uint8_t *row = job.rows.data() + (job.hasPrev ? rowBytes : 0);
        job.filtered.resize(job.count * (rowBytes + 1));
        if (settings.filter != FilterChoice::None) job.scratch.resize(rowBytes);
        for (size_t i = 0; i < job.count; ++i) {
            FilterRow(settings.filter, row, prev, rowBytes, settings.bytesPerPixel,
                      job.filtered.data() + i * (rowBytes + 1), job.scratch.data());
            prev = row;
            row += rowBytes;
        }
        job.adler = 1;
        // adler32 takes at most 4 GiB a call.
        for (size_t at = 0; at < job.filtered.size();) {
            const size_t n = std::min<size_t>(job.filtered.size() - at, 1u << 30);
            job.adler = static_cast<uint32_t>(adler32(job.adler, job.filtered.data() + at, static_cast<uInt>(n)));
            at += n;
        }
        // The default strategy for filtered rows too: Z_FILTERED, meant for them, came out a little
        // larger and slower on the benchmark's truecolour picture.
        if (!stream.Start(settings.level, -15, Z_DEFAULT_STRATEGY)) {
            job.error = "out of memory while starting the compressor";
            return;
        }
        z_stream &z = stream.z;
        // The bound of a whole deflate plus the sync flush's empty stored block; it grows only if
        // the bound is ever short.
        job.out.resize(deflateBound(&z, static_cast<uLong>(job.filtered.size())) + 16);
        z.next_in = job.filtered.data();
        z.avail_in = 0;
        size_t inLeft = job.filtered.size();
        size_t produced = 0;
        const int flush = job.final ? Z_FINISH : Z_SYNC_FLUSH;
        // zlib counts in 32 bits: both sides go in windows of at most 1 GiB.
        for (;;) {
            if (z.avail_in == 0 && inLeft > 0) {
                z.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
                inLeft -= z.avail_in;
            }
            if (produced == job.out.size()) job.out.resize(produced + (produced >> 1) + 64);
            z.next_out = job.out.data() + produced;
            z.avail_out = static_cast<uInt>(std::min<size_t>(job.out.size() - produced, 1u << 30));
            const uInt room = z.avail_out;
            const int mode = inLeft == 0 ? flush : Z_NO_FLUSH;
            const int rc = deflate(&z, mode);
            produced += room - z.avail_out;
            if (rc == Z_STREAM_ERROR) {
                job.error = "the compressor failed";
                return;
            }
            if (mode != flush) continue;
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
        }
        job.out.resize(produced);
    } catch (const std::bad_alloc &) {
        job.error = "out of memory while compressing the image";
    }
}

}  // namespace

// Each thread keeps a stream state from strip to strip.
class ImageDeflater::Pool : public JobPool<ImageDeflater::Job> {
public:
    Pool(unsigned threads, size_t rowBytes, const DeflateSettings &settings)
        : JobPool(threads, [rowBytes, settings] {
              auto stream = std::make_shared<DeflateStream>();
              return Worker([stream, rowBytes, settings](Job &job) { Compress(job, *stream, rowBytes, settings); });
          }) {}
};

ImageDeflater::ImageDeflater(size_t rowBytes, const DeflateSettings &settings, Spool &out)
    : rowBytes_(std::max<size_t>(rowBytes, 1)), settings_(settings), out_(out) {
    settings_.level = std::clamp(settings_.level, 0, 9);
    settings_.bytesPerPixel = std::max<size_t>(settings_.bytesPerPixel, 1);
    stripRows_ = std::max<size_t>(1, kStripBytes / (rowBytes_ + 1));
    unsigned machine = std::thread::hardware_concurrency();
    if (machine == 0) machine = 1;
    threads_ = settings_.threads == 0 ? std::min(machine, kMaxThreads) : std::min(settings_.threads, 64u);
    maxInFlight_ = std::max<size_t>(2, size_t{threads_} * 2);
    // The stream's header: deflate with a 32 KiB window, the level's class in FLEVEL, and the
    // check bits that make the pair a multiple of 31.
    const unsigned levelClass = settings_.level <= 1 ? 0 : settings_.level <= 5 ? 1 : settings_.level == 6 ? 2 : 3;
    const unsigned cmf = 0x78;
    unsigned flg = levelClass << 6;
    flg += 31 - ((cmf << 8) + flg) % 31;
    const uint8_t header[2] = {static_cast<uint8_t>(cmf), static_cast<uint8_t>(flg)};
    if (!out_.Append(header, 2)) Fail(out_.error());
}

ImageDeflater::~ImageDeflater() { pool_.reset(); }

bool ImageDeflater::Fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
}

bool ImageDeflater::Row(const uint8_t *row) {
    if (!ok()) return false;
    if (finished_) return Fail("a row after the end of the image");
    try {
        if (!current_) {
            if (!spare_.empty()) {
                current_ = std::move(spare_.back());
                spare_.pop_back();
            } else {
                current_ = std::make_unique<Job>();
            }
            current_->rows.clear();
            current_->count = 0;
            current_->done = false;
            current_->final = false;
            current_->error = nullptr;
            current_->hasPrev = haveLastRow_;
            current_->rows.reserve((stripRows_ + 1) * rowBytes_);
            if (haveLastRow_) current_->rows.assign(lastRow_.begin(), lastRow_.end());
        }
        current_->rows.insert(current_->rows.end(), row, row + rowBytes_);
        ++current_->count;
        lastRow_.assign(row, row + rowBytes_);
        haveLastRow_ = true;
    } catch (const std::bad_alloc &) {
        return Fail("out of memory while gathering the image rows");
    }
    if (current_->count == stripRows_) return Submit(false);
    return true;
}

bool ImageDeflater::Submit(bool final) {
    if (!current_) {
        try {
            current_ = std::make_unique<Job>();
        } catch (const std::bad_alloc &) {
            return Fail("out of memory while compressing the image");
        }
    }
    current_->final = final;
    Job *job = current_.get();
    try {
        inFlight_.push_back(std::move(current_));
    } catch (const std::bad_alloc &) {
        return Fail("out of memory while compressing the image");
    }
    // Threads start with the second strip: a picture of one strip never pays for them.
    if (!pool_ && threads_ > 1 && ++strips_ > 1 && !final) {
        try {
            pool_ = std::make_unique<Pool>(threads_, rowBytes_, settings_);
            if (pool_->size() == 0) pool_.reset();
        } catch (const std::exception &) {
            pool_.reset();
        }
        if (!pool_) threads_ = 1;
    }
    bool queued = false;
    if (pool_) {
        try {
            pool_->Push(job);
            queued = true;
        } catch (const std::bad_alloc &) {
            // Compressed here instead.
        }
    }
    if (!queued) {
        try {
            if (!inlineStream_) inlineStream_ = std::make_unique<DeflateStream>();
        } catch (const std::bad_alloc &) {
            return Fail("out of memory while compressing the image");
        }
        Compress(*job, *inlineStream_, rowBytes_, settings_);
        job->done = true;
    }
    return Drain(final ? 0 : maxInFlight_ - 1);
}

// Writes out the finished strips at the front, waiting for them while more than keep are out.
bool ImageDeflater::Drain(size_t keep) {
    while (!inFlight_.empty()) {
        Job *front = inFlight_.front().get();
        if (!front->done.load(std::memory_order_acquire)) {
            if (inFlight_.size() <= keep) break;
            pool_->Wait(front);
        }
        if (!Emit(*front)) return false;
        std::unique_ptr<Job> job = std::move(inFlight_.front());
        inFlight_.pop_front();
        try {
            job->filtered.clear();
            job->out.clear();
            spare_.push_back(std::move(job));
        } catch (const std::bad_alloc &) {
            // A job not kept for reuse is simply freed.
        }
    }
    return ok();
}

bool ImageDeflater::Emit(Job &job) {
    if (job.error != nullptr) return Fail(job.error);
    if (!out_.Append(job.out.data(), job.out.size())) return Fail(out_.error());
    adler_ = static_cast<uint32_t>(adler32_combine(adler_, job.adler, static_cast<z_off_t>(job.filtered.size())));
    return true;
}

bool ImageDeflater::Finish() {
    if (!ok()) return false;
    if (finished_) return true;
    finished_ = true;
    if (!Submit(true)) return false;
    const uint8_t trailer[4] = {static_cast<uint8_t>(adler_ >> 24), static_cast<uint8_t>(adler_ >> 16),
                                static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
    if (!out_.Append(trailer, 4)) return Fail(out_.error());
    spare_.clear();
    return true;
}

}  // namespace vswpgconv
