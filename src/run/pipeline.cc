#include "run/pipeline.h"

#include <algorithm>
#include <chrono>

#include "platform/stop_signal.h"
#include "run/file_monitor.h"
#include "run/run.h"

namespace qm {
namespace {

// A batch is handed on with this many files, or with this many bytes: a
// small file costs little more to make than to hand to another thread, and
// the workers take one lock a batch instead of one a file.
constexpr size_t kBatchFiles = 32;
constexpr uint64_t kBatchBytes = 1024 * 1024;
// A file this large goes alone: a batch behind it would wait for it.
constexpr uint64_t kAloneFrom = 256 * 1024;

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
    // Enough steps in flight for a batch on every worker and the next ones queued.
    if (pooled()) window_ = size_t(threads_ + 2) * kBatchFiles;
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
    work.placeWhenDone = true;
    if (!pooled()) return;  // done when awaited
    if (work.info.size >= kAloneFrom) flush();
    filling_.push_back(&work);
    fillingBytes_ += work.info.size;
    if (filling_.size() >= kBatchFiles || fillingBytes_ >= kBatchBytes ||
        work.info.size >= kAloneFrom)
        flush();
}

void Pipeline::flush() {
    if (filling_.empty()) return;
    Batch batch(filling_.begin(), filling_.end());
    filling_.clear();
    fillingBytes_ = 0;
    for (FileWork* w : batch) {
        w->onWorker = true;
        w->stopFlag = &stop_;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(batch));
        // A worker more where every one is busy, up to the number asked for.
        if (queue_.size() > size_t(idle_) && workers_.size() < size_t(threads_))
            workers_.emplace_back([this] { workerLoop(); });
    }
    workCv_.notify_one();
}

void Pipeline::runHere(FileWork& work) {
    FileMonitor monitor(s_);
    performWork(engine_, work, monitor);
    work.done.store(true);
}

void Pipeline::await(FileWork& work) {
    if (work.done.load()) return;
    if (!work.onWorker) {
        // Awaited before its batch was handed on. The oldest work not done is
        // the first of the batch being filled; without workers it is done here.
        if (!filling_.empty() && filling_.front() == &work && workers_.empty()) {
            filling_.pop_front();
            fillingBytes_ -= work.info.size;
            runHere(work);
            return;
        }
        if (std::find(filling_.begin(), filling_.end(), &work) != filling_.end()) {
            flush();
        } else {
            runHere(work);  // one thread
            return;
        }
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

void Pipeline::release(FileWork& work) {
    auto it = std::find(filling_.begin(), filling_.end(), &work);
    if (it != filling_.end()) {
        fillingBytes_ -= work.info.size;
        filling_.erase(it);
        return;
    }
    waitStopped(work);
}

void Pipeline::stop() {
    stop_.store(true);
    // Works not begun are dropped; the others stop at their next check.
    for (FileWork* w : filling_) {
        w->result = stopOutcome();
        w->done.store(true);
    }
    filling_.clear();
    fillingBytes_ = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Batch& batch : queue_)
        for (FileWork* w : batch) {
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
        Batch batch;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            workCv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty()) return;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        for (FileWork* w : batch) {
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
}

}  // namespace qm
