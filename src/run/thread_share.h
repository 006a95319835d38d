#pragma once
// Threads that the works of a folder run may borrow to scan a large file in
// chunks, beyond the worker that has the file. The run's workers share one, so
// that a tree of large files does not start threads on top of busy threads.
#include <algorithm>
#include <atomic>

namespace qm {

class ThreadShare {
  public:
    explicit ThreadShare(int spare) : spare_(std::max(0, spare)) {}
    ThreadShare(const ThreadShare&) = delete;
    ThreadShare& operator=(const ThreadShare&) = delete;

    // Takes up to `most` threads; returns how many it took.
    int take(int most) {
        int have = spare_.load();
        for (;;) {
            const int n = std::clamp(have, 0, std::max(0, most));
            if (n == 0 || spare_.compare_exchange_weak(have, have - n)) return n;
        }
    }
    void give(int n) { spare_.fetch_add(n); }

  private:
    std::atomic<int> spare_;
};

}  // namespace qm
