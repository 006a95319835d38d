#pragma once
// Runs the works of a walk's files on worker threads while everything a user
// sees happens on the run's own thread. The walk starts each work as it hands
// the file's step on, keeps its steps in walk order, and takes them back in
// that order, waiting for a work where its commit needs the result. A work
// puts its file into place itself; the run's thread only makes it visible.
// At most window() steps should wait at once, so memory stays flat on any
// tree.
//
// Small files go to the workers in batches, so that a handoff costs little
// beside the file; a large one goes alone. The workers start with the first
// batch, and one more each time a batch finds none free: a run of a few files
// stays a process of one thread, its works done on the run's own thread when
// they are awaited, as with one thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "run/file_work.h"
#include "run/thread_share.h"

namespace qm {

struct Run;
class Engine;

class Pipeline {
  public:
    Pipeline(Run& s, const Engine& engine, int threads);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // How many handed-on steps may wait for their commit: none with one thread.
    size_t window() const { return window_; }
    // Starts a work: in a batch for the workers, or (one thread) when it is awaited.
    void start(FileWork& work);
    // Waits until the work is done (or does it here), serving the event queue
    // and showing progress meanwhile. Exit stops it (work.stopped).
    void await(FileWork& work);
    // A started work that its commit did not need: never begun, or waited for.
    void release(FileWork& work);
    // Stops every work: those not begun are dropped, the others stop at their
    // next check. waitStopped then waits for one of them, showing nothing.
    void stop();
    void waitStopped(FileWork& work);

  private:
    using Batch = std::vector<FileWork*>;

    bool pooled() const { return threads_ > 1; }
    // Hands the batch being filled to the workers.
    void flush();
    // Does a work on the run's own thread.
    void runHere(FileWork& work);
    void workerLoop();

    Run& s_;
    const Engine& engine_;
    size_t window_ = 0;
    int threads_ = 1;
    ThreadShare share_;  // threads for large files beyond the pool's own

    // Works started but not handed on yet, oldest first (the run's thread only).
    std::deque<FileWork*> filling_;
    uint64_t fillingBytes_ = 0;

    std::mutex mutex_;
    std::condition_variable workCv_;  // a batch queued, or the pool is closing
    std::condition_variable doneCv_;  // a work finished
    std::deque<Batch> queue_;
    int idle_ = 0;  // workers waiting for a batch
    std::atomic<bool> stop_{false};
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qm
