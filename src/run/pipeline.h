#pragma once
// Runs the files of a walk on worker threads while everything a user sees
// happens on the run's own thread, in walk order. Each step of the walk is
// added with its work (which starts at once on a free worker) and its commit
// (the visible part: rename, counters, captions, log), and commits run in the
// order the steps were added. At most a bounded number of steps are pending,
// so memory stays flat on any tree. With one thread every work runs inline,
// inside its commit: a plain one-thread run.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "run/file_work.h"
#include "run/thread_share.h"

namespace qm {

struct Session;
class Engine;

class Pipeline {
  public:
    // The visible part of a step; false ends the run.
    using Commit = std::function<bool(FileWork*)>;

    Pipeline(Session& s, const Engine& engine, int threads);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Adds a step; work may be null (a step with only visible effects). May run
    // earlier commits first. False when the run is to stop.
    bool add(std::unique_ptr<FileWork> work, Commit commit);
    // From a commit: waits until its work is done, serving the event queue and
    // showing progress meanwhile. Exit stops the work (work.stopped).
    void await(FileWork& work);
    // Commits every step left; false when the run stopped on the way.
    bool finish();
    // Stops the workers and removes the output of every step not committed.
    void abandon();

  private:
    struct Step {
        std::unique_ptr<FileWork> work;
        Commit commit;
    };
    bool commitFront();
    void workerLoop();
    bool pooled() const { return threads_ > 1; }

    Session& s_;
    const Engine& engine_;
    size_t window_ = 0;
    int threads_ = 1;
    ThreadShare share_;  // threads for large files beyond the pool's own
    std::deque<Step> pending_;

    std::mutex mutex_;
    std::condition_variable workCv_;  // work queued, or the pool is closing
    std::condition_variable doneCv_;  // a work finished
    std::deque<FileWork*> queue_;
    std::atomic<bool> stop_{false};
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qm
