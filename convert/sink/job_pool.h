// A fixed set of threads that take jobs in the order they are pushed, for the writers that
// compress their output in strips while they make the next one. Each thread has its own worker,
// made by the owner before the thread starts (a compressor's state, kept from job to job; made
// there so that a worker that cannot be made means a thread fewer, never an exception in a thread),
// and marks a job done under the pool's lock once it has run it, so that the owner, which keeps the
// jobs and their order, can wait for the oldest.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vswpgconv {

// Job has a member `done` (bool, or std::atomic<bool> where the owner also reads it unlocked) that
// the pool sets once the job has run. A worker must not throw: it reports a failure in its job.
template <class Job>
class JobPool {
public:
    using Worker = std::function<void(Job &)>;

    // Starts up to threads threads, each running the jobs with a worker of makeWorker; fewer when
    // the system gives fewer or a worker cannot be made (size() says how many: none at all is the
    // caller's to handle).
    JobPool(unsigned threads, const std::function<Worker()> &makeWorker) {
        try {
            workers_.reserve(threads);
            for (unsigned i = 0; i < threads; ++i) {
                Worker run = makeWorker();
                workers_.emplace_back([this, run = std::move(run)] { Work(run); });
            }
        } catch (const std::exception &) {
            // Fewer threads than asked: those started work.
        }
    }
    JobPool(const JobPool &) = delete;
    JobPool &operator=(const JobPool &) = delete;
    ~JobPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread &worker : workers_) worker.join();
    }
    size_t size() const { return workers_.size(); }

    // May throw std::bad_alloc, the job then not taken.
    void Push(Job *job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(job);
        }
        wake_.notify_one();
    }
    bool Done(const Job *job) {
        std::lock_guard<std::mutex> lock(mutex_);
        return job->done;
    }
    void Wait(const Job *job) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [job] { return static_cast<bool>(job->done); });
    }

private:
    void Work(const Worker &run) {
        for (;;) {
            Job *job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = queue_.front();
                queue_.pop_front();
            }
            run(*job);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job->done = true;
            }
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job *> queue_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace vswpgconv
