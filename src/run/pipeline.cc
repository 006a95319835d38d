#include "run/pipeline.h"

#include <algorithm>
#include <chrono>

#include "platform/stop_signal.h"
#include "run/file_monitor.h"
#include "run/run.h"

namespace qm {
namespace {

// A file this small costs less to transform or copy than to hand to another
// thread, and threads that make files in one folder wait on each other in the
// kernel: it is done on the run's own thread when its turn comes.
constexpr uint64_t kInlineBelow = 4 * 1024;

// A worker's stop check: progress for the run's thread, and the pool's stop flag.
class WorkerMonitor : public ScanMonitor {
  public:
    WorkerMonitor(FileWork& w, const std::atomic<bool>& stop) : w_(w), stop_(stop) {}
    bool check(uint64_t position, uint64_t hits) override {
        w_.position.store(position, std::memory_order_relaxed);
        w_.liveHits.store(hits, std::memory_order_relaxed);
        return stop_.load(std::memory_order_relaxed);
    }

  private:
    FileWork& w_;
    const std::atomic<bool>& stop_;
};

}  // namespace

Pipeline::Pipeline(Run& s, const Engine& engine, int threads)
    : s_(s), engine_(engine), threads_(std::max(1, threads)), share_(threads - 1) {
    if (threads <= 1) return;
    window_ = size_t(threads) * 4;
}

Pipeline::~Pipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    workCv_.notify_all();
    for (auto& t : workers_) t.join();
}

void Pipeline::start(FileWork& work) {
    work.threads = threads_;
    work.share = &share_;
    work.onWorker = pooled() && work.info.size >= kInlineBelow;
    if (!work.onWorker) return;
    // The workers start with the first file that needs one: a run of small
    // files stays a process of one thread, which the kernel serves faster.
    if (workers_.empty()) {
        workers_.reserve(size_t(threads_));
        for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { workerLoop(); });
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(&work);
    }
    workCv_.notify_one();
}

void Pipeline::await(FileWork& work) {
    if (!work.onWorker) {
        if (work.done.load()) return;
        FileMonitor monitor(s_);
        performWork(engine_, work, monitor);
        work.done.store(true);
        return;
    }
    FileMonitor monitor(s_);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (doneCv_.wait_for(lock, std::chrono::milliseconds(15),
                                 [&] { return work.done.load(); }))
                return;
        }
        if (monitor.beat(work.position.load(), work.liveHits.load())) stop_.store(true);
    }
}

void Pipeline::stop() {
    stop_.store(true);
    // Works not begun are dropped; the others stop at their next check.
    std::lock_guard<std::mutex> lock(mutex_);
    for (FileWork* w : queue_) {
        w->result = stopOutcome();
        w->done.store(true);
    }
    queue_.clear();
}

void Pipeline::waitStopped(FileWork& work) {
    if (!work.onWorker) return;
    std::unique_lock<std::mutex> lock(mutex_);
    doneCv_.wait(lock, [&] { return work.done.load(); });
}

void Pipeline::workerLoop() {
    // A signal wakes a worker blocked in a read, as it wakes the run's thread.
    const StopInterruptible interruptible;
    for (;;) {
        FileWork* w = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workCv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            w = queue_.front();
            queue_.pop_front();
        }
        if (stop_.load()) {
            w->result = stopOutcome();
        } else {
            WorkerMonitor monitor(*w, stop_);
            performWork(engine_, *w, monitor);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            w->done.store(true);
        }
        doneCv_.notify_all();
    }
}

}  // namespace qm
