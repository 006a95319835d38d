// Engine::scanChunked: chunks scanned on worker threads, joined in order on
// the calling thread. The current piece is exact from the position `from` on:
// everything before it is in the output. The next piece is exact from the
// first position both visit; when their records can't tell where that is (the
// scans have kept out of step over the whole window), the current scan goes on
// from where it stopped, on the calling thread, in place of the chunks it
// passes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/chunk_piece.h"
#include "core/engine_impl.h"

namespace qm {
namespace {

struct Plan {
    std::vector<uint64_t> starts;  // of the chunks; empty: the plain scan
    uint64_t window = 0;
    size_t inFlight = 0;  // chunks scanned or held at once
    int threads = 1;
};

Plan planFor(const Engine::Impl& e, uint64_t size, const ChunkOptions& o) {
    Plan plan;
    if (o.threads <= 1 || size == 0 || size < o.threshold) return plan;
    const uint64_t least = std::max<uint64_t>(1, o.minChunk);
    const uint64_t threads =
        std::min<uint64_t>(uint64_t(o.threads), std::max<uint64_t>(2, o.heldInput / (2 * least)));
    // A few chunks per thread, so that the threads finish together.
    uint64_t chunk = std::clamp<uint64_t>(size / (4 * threads), least, std::max(least, o.maxChunk));
    const uint64_t window = o.syncWindow > 0 ? o.syncWindow : std::max<uint64_t>(4096, 2 * e.need);
    const uint64_t inFlight = 2 * threads;
    chunk = std::max(least, std::min(chunk, o.heldInput / inFlight));
    // Each held chunk's output as large as the table allows stays in the budget.
    const uint64_t room = o.memoryBudget / inFlight / e.growth;
    chunk = std::min(chunk, room > window ? room - window : 0);
    if (chunk < least || size <= chunk) return plan;
    // The first chunks grow from a share of the full size to all of it, so
    // that the first results come soon and the threads finish them one after
    // another.
    for (uint64_t at = 0, i = 0; at < size; ++i) {
        plan.starts.push_back(at);
        at += std::max(least, chunk * std::min(i + 1, threads) / threads);
    }
    plan.window = window;
    plan.inFlight = size_t(inFlight);
    plan.threads = int(std::min<uint64_t>(threads, plan.starts.size()));
    return plan;
}

// A worker's check: the scan's stop flag, or its chunk no longer wanted.
class PieceMonitor : public ScanMonitor {
  public:
    PieceMonitor(const std::atomic<bool>& stop, const std::atomic<bool>& cancel)
        : stop_(stop), cancel_(cancel) {}
    bool check(uint64_t, uint64_t) override {
        return stop_.load(std::memory_order_relaxed) || cancel_.load(std::memory_order_relaxed);
    }

  private:
    const std::atomic<bool>& stop_;
    const std::atomic<bool>& cancel_;
};

// The calling thread's check while it scans a piece itself: the caller's
// monitor, with the progress joined so far.
class InlineMonitor : public ScanMonitor {
  public:
    InlineMonitor(ScanMonitor& monitor, const uint64_t& position, const uint64_t& hits)
        : monitor_(monitor), position_(position), hits_(hits) {}
    bool check(uint64_t, uint64_t) override { return monitor_.check(position_, hits_); }

  private:
    ScanMonitor& monitor_;
    const uint64_t& position_;
    const uint64_t& hits_;
};

class ChunkedScan {
  public:
    ChunkedScan(const Engine::Impl& e, const ChunkReader& open, uint64_t size, OutputFile& out,
                ScanMonitor& monitor, const Plan& plan)
        : e_(e),
          open_(open),
          size_(size),
          out_(out),
          monitor_(monitor),
          plan_(plan),
          rowHits_(e.rowCount, 0) {
        const std::vector<uint64_t>& starts = plan.starts;
        jobs_.reserve(starts.size());
        for (size_t i = 0; i < starts.size(); ++i) {
            auto job = std::make_unique<Job>();
            job->start = starts[i];
            job->end = i + 1 == starts.size() ? UINT64_MAX : starts[i + 1];
            jobs_.push_back(std::move(job));
        }
    }

    ~ChunkedScan() {
        stop_.store(true);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        workCv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // Starts the threads; false when not one could be started.
    bool start() {
        holdFrom(0);
        threads_.reserve(size_t(plan_.threads));
        try {
            for (int i = 0; i < plan_.threads; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads scan; none, and the caller scans plainly.
        }
        return !threads_.empty();
    }

    ScanResult run() {
        if (!await(0)) return result(ScanStatus::Stopped);
        Piece cur = take(0);
        if (cur.status != ScanStatus::Completed) return failed(cur);
        uint64_t from = 0;
        size_t next = 1;
        for (;;) {
            // Every meeting point lies at or after the tail: what comes before is
            // this piece's for sure.
            if (cur.tailFrom > from) {
                if (!splice(cur, from, cur.tailFrom)) return result(ScanStatus::WriteFailed);
                from = cur.tailFrom;
            }
            if (cur.ended || next == jobs_.size()) {
                if (!splice(cur, from, cur.stop)) return result(ScanStatus::WriteFailed);
                break;
            }
            if (!await(next)) return result(ScanStatus::Stopped);
            Piece piece = take(next);
            if (piece.status != ScanStatus::Completed) return failed(piece);
            if (const auto q = meetingPoint(cur, from, piece)) {
                if (!splice(cur, from, *q)) return result(ScanStatus::WriteFailed);
                recycle(std::move(cur.output));
                cur = std::move(piece);
                from = *q;
                holdFrom(next);
                ++next;
            } else {
                if (!splice(cur, from, cur.stop)) return result(ScanStatus::WriteFailed);
                // Go on from where the scan stopped, in place of every chunk up
                // to the one that holds that position.
                const uint64_t at = cur.stop;
                size_t last = next;
                while (last + 1 < jobs_.size() && jobs_[last]->end <= at) ++last;
                for (size_t i = next + 1; i <= last; ++i) jobs_[i]->cancel.store(true);
                recycle(std::move(piece.output));
                InlineMonitor inlineMonitor(monitor_, position_, hits_);
                cur = scanPiece(e_, open_, at, jobs_[last]->end, plan_.window, size_, inlineMonitor,
                                std::move(cur.output));
                if (cur.status != ScanStatus::Completed) return failed(cur);
                from = at;
                holdFrom(last);
                next = last + 1;
            }
            if (monitor_.check(position_, hits_)) return result(ScanStatus::Stopped);
        }
        if (monitor_.check(position_, hits_)) return result(ScanStatus::Stopped);
        return result(ScanStatus::Completed);
    }

  private:
    struct Job {
        uint64_t start = 0, end = 0;
        Piece piece;
        bool done = false;  // under mutex_
        std::atomic<bool> cancel{false};
    };

    void work() {
        for (;;) {
            Job* job = nullptr;
            std::string buffer;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workCv_.wait(
                    lock, [&] { return closing_ || (next_ < jobs_.size() && next_ < allowed_); });
                if (closing_) return;
                job = jobs_[next_++].get();
                if (!spare_.empty()) {
                    buffer = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            Piece piece;
            if (!job->cancel.load()) {
                PieceMonitor monitor(stop_, job->cancel);
                piece = scanPiece(e_, open_, job->start, job->end, plan_.window, size_, monitor,
                                  std::move(buffer));
            }
            bool awaited = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // A chunk that was passed over keeps nothing.
                if (job->cancel.load()) {
                    keepSpare(std::move(piece.output));
                    piece = Piece{};
                }
                job->piece = std::move(piece);
                job->done = true;
                awaited = job == awaited_;
            }
            if (awaited) doneCv_.notify_one();
        }
    }

    // Chunks from `first` on may be scanned, as many as may be held at once.
    void holdFrom(size_t first) {
        size_t more = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const size_t allowed = std::min(first + plan_.inFlight, jobs_.size());
            more = allowed > allowed_ ? allowed - allowed_ : 0;
            allowed_ = std::max(allowed_, allowed);
        }
        if (more == 1) workCv_.notify_one();
        if (more > 1) workCv_.notify_all();
    }

    // Waits for chunk i, asking the monitor every few milliseconds; false when
    // it says stop.
    bool await(size_t i) {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                awaited_ = jobs_[i].get();
                const bool done = doneCv_.wait_for(lock, std::chrono::milliseconds(5),
                                                   [&] { return jobs_[i]->done; });
                awaited_ = nullptr;
                if (done) return true;
            }
            if (monitor_.check(position_, hits_)) return false;
        }
    }

    Piece take(size_t i) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(jobs_[i]->piece);
    }

    void recycle(std::string buffer) {
        std::lock_guard<std::mutex> lock(mutex_);
        keepSpare(std::move(buffer));
    }
    // Under mutex_.
    void keepSpare(std::string buffer) {
        if (spare_.size() < size_t(plan_.threads) && buffer.capacity() > 0)
            spare_.push_back(std::move(buffer));
    }

    // Writes p's output for the positions [from, to).
    bool splice(const Piece& p, uint64_t from, uint64_t to) {
        const uint64_t a = p.outputAt(from), b = p.outputAt(to);
        if (b > a) {
            Status st = out_.write(p.output.data() + a, size_t(b - a));
            if (!st) {
                error_ = st.error();
                return false;
            }
            written_ += b - a;
        }
        hits_ += p.hitsBefore(to) - p.hitsBefore(from);
        p.addRowHits(from, to, rowHits_);
        position_ = to;
        return true;
    }

    ScanResult failed(const Piece& p) {
        error_ = p.error;
        return result(p.status);
    }

    ScanResult result(ScanStatus status) const {
        ScanResult r;
        r.status = status;
        r.hits = hits_;
        r.rowHits = rowHits_;
        r.bytesRead = position_;
        r.bytesWritten = written_;
        if (status == ScanStatus::ReadFailed || status == ScanStatus::WriteFailed) r.error = error_;
        return r;
    }

    const Engine::Impl& e_;
    const ChunkReader& open_;
    const uint64_t size_;
    OutputFile& out_;
    ScanMonitor& monitor_;
    const Plan plan_;

    // What the output holds so far; the calling thread's alone.
    uint64_t position_ = 0, hits_ = 0, written_ = 0;
    std::vector<uint64_t> rowHits_;
    IoError error_;

    std::vector<std::unique_ptr<Job>> jobs_;
    std::mutex mutex_;
    std::condition_variable workCv_;  // a chunk may be started, or the scan is closing
    std::condition_variable doneCv_;  // a chunk is done
    size_t next_ = 0;                 // the next chunk to start
    size_t allowed_ = 0;              // chunks below this may be started
    const Job* awaited_ = nullptr;    // the chunk the calling thread waits for
    bool closing_ = false;
    std::vector<std::string> spare_;  // output buffers to use again
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

ScanResult Engine::scanChunked(const ChunkReader& open, uint64_t size, OutputFile& out,
                               ScanMonitor& monitor, const ChunkOptions& options) const {
    const Plan plan = planFor(*impl_, size, options);
    if (!plan.starts.empty()) {
        ChunkedScan chunked(*impl_, open, size, out, monitor, plan);
        if (chunked.start()) return chunked.run();
    }
    auto in = open(0);
    if (!in) {
        ScanResult r;
        r.status = ScanStatus::ReadFailed;
        r.error = in.error();
        return r;
    }
    return scan(**in, out, monitor);
}

}  // namespace qm
