#pragma once
// Runs the works of a walk's files on worker threads while everything a user
// sees happens on the run's own thread. The walk starts each work as it hands
// the file's step on, keeps its steps in walk order, and takes them back in
// that order, waiting for a work where its commit needs the result. At most
// window() steps should wait at once, so memory stays flat on any tree. With
// one thread, and for small files, a work runs on the run's own thread when
// it is awaited: a plain one-thread run.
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

    // How many handed-on steps may wait for their commit: none until a work
    // has gone to a worker, so that a run of small files is a one-thread run.
    size_t window() const { return workers_.empty() ? 0 : window_; }
    // Starts a work: on a worker when that pays, otherwise when it is awaited.
    void start(FileWork& work);
    // Waits until the work is done (or does it here), serving the event queue
    // and showing progress meanwhile. Exit stops it (work.stopped).
    void await(FileWork& work);
    // Stops every work: those not begun are dropped, the others stop at their
    // next check. waitStopped then waits for one of them, showing nothing.
    void stop();
    void waitStopped(FileWork& work);

  private:
    void workerLoop();
    bool pooled() const { return threads_ > 1; }

    Run& s_;
    const Engine& engine_;
    size_t window_ = 0;
    int threads_ = 1;
    ThreadShare share_;  // threads for large files beyond the pool's own

    std::mutex mutex_;
    std::condition_variable workCv_;  // work queued, or the pool is closing
    std::condition_variable doneCv_;  // a work finished
    std::deque<FileWork*> queue_;
    std::atomic<bool> stop_{false};
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qm
