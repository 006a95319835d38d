#pragma once
// One scan, shared by the plain and the chunked scan: a window over the input
// that keeps `need` bytes of look-ahead beyond the position (zeros after the
// input's end), the rows tried at each position, and the output gathered into
// blocks. Positions are absolute input positions: a scan may start anywhere,
// as if a scan from the input's first byte had reached that position, and it
// can be run piece by piece up to chosen positions. Not for use outside core/.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/deep_scan.h"
#include "core/engine_impl.h"

namespace qm {

// Gathers output and writes it in blocks; after a failure it takes nothing more.
// With direct, the output goes straight into that string instead (out unused).
class OutputSink {
  public:
    // The buffer starts at `first` bytes and grows to capacity as needed.
    OutputSink(OutputFile& out, size_t capacity, size_t first, std::string* direct = nullptr);

    void put(const void* data, size_t n);
    void flush();

    bool failed() const { return failed_; }
    const IoError& error() const { return error_; }
    uint64_t written() const { return written_; }
    // Bytes taken so far, written or still gathered.
    uint64_t taken() const { return written_ + used_; }

  private:
    void grow(size_t atLeast);
    void write(const void* data, size_t n);

    OutputFile& out_;
    std::string* const direct_;
    const size_t capacity_;  // the most the buffer grows to
    size_t size_;            // the buffer's current size
    std::unique_ptr<uint8_t[]> buffer_;
    size_t used_ = 0;
    uint64_t written_ = 0;
    bool failed_ = false;
    IoError error_;
};

// A hit as the chunked scan records it: its position, the bytes it took, and
// the scan's output bytes up to the end of its replacement.
struct RecordedHit {
    uint64_t at = 0;
    uint64_t outEnd = 0;
    uint32_t taken = 0;
    uint32_t row = 0;
};

class Scanner {
  public:
    // The input's first byte is at position start. sizeHint: about how many bytes
    // the scan will read, so that a small scan gets small buffers. countRows:
    // hits are counted per row too. direct: the output is appended to that
    // string instead of written to out.
    Scanner(const Engine::Impl& e, InputFile& in, OutputFile& out, ScanMonitor& monitor,
            uint64_t start = 0, uint64_t sizeHint = UINT64_MAX, bool countRows = true,
            std::string* direct = nullptr);

    // The rest of the input: the output flushed, the final check made.
    ScanResult run();

    // Handles positions until the next one to visit is at or after `until` (a hit
    // may carry it past), or the input has ended. Completed, Stopped (the
    // monitor said so), ReadFailed or WriteFailed.
    ScanStatus advance(uint64_t until);
    // Writes out what is gathered; WriteFailed when that (or an earlier write) failed.
    ScanStatus flush();

    // From now on, hits at positions below `below` are appended to `to`.
    void record(std::vector<RecordedHit>* to, uint64_t below);
    // Reads stay short of position upTo where they can (a scan that will stop
    // near it need not read a whole block past it).
    void limitReads(uint64_t upTo) { readUpTo_ = upTo; }

    uint64_t position() const { return base_ + pos_; }   // the next position to visit
    bool ended() const { return eof_ && pos_ >= end_; }  // the input ends at position()
    uint64_t outputSize() const { return sink_.taken(); }
    uint64_t hits() const { return hits_; }
    // The hits per row so far; from then on hits are no longer counted per row
    // (the records tell the rest).
    std::vector<uint64_t> takeRowHits() { return std::move(rowHits_); }

    ScanResult result(ScanStatus status) const;

  private:
    // Finds a wildcard row's tail through the deep scan's index.
    class IndexedTails : public TailFinder {
      public:
        void use(DeepScan* deep, const DeepTables* d) {
            deep_ = deep;
            d_ = d;
        }
        TailStart first(size_t slot, uint64_t from, uint64_t to) override;
        uint64_t lastZeroBefore(uint64_t pos, uint64_t from) override {
            return deep_->lastZeroBefore(pos, from);
        }

      private:
        DeepScan* deep_ = nullptr;
        const DeepTables* d_ = nullptr;
    };

    bool fill();
    void process(size_t limit);
    // The positions from p on, up to limit, the plain way (start filter, tries,
    // attempts) while it costs little, the deep way after; returns where it
    // stopped: at limit, after enough work, or where the deep way takes over.
    size_t processPlain(size_t p, size_t limit, size_t& copyFrom);
    // The plain way's state while it goes on.
    struct PlainTurn {
        bool deepPossible;
        size_t& copyFrom;  // the first position not yet written
        uint64_t workLimit = 0, creditLimit = UINT64_MAX;
    };
    bool goesOn(PlainTurn& turn, size_t q);
    size_t tryAt(PlainTurn& turn, size_t q);  // the bytes taken, 0, or kLeftToDeep
    // Every position, or the start filter's candidates, from p up to limit;
    // ended: stopped at the result for the deep way or the monitor.
    size_t plainEveryPosition(PlainTurn& turn, size_t p, size_t limit, bool& ended);
    size_t plainFiltered(PlainTurn& turn, size_t p, size_t limit, bool& ended);
    size_t processDeep(size_t p, size_t limit, size_t& copyFrom);
    bool enterDeep(size_t p);  // false: the deep way cannot be taken
    size_t matchAt(const uint8_t* s, uint64_t at, const uint8_t* pending, size_t pendingSize,
                   uint64_t workLimit);
    size_t matchDeep(const uint8_t* s, uint64_t at, const uint8_t* pending, size_t pendingSize);
    void countHit(uint32_t row) {
        ++hits_;
        lastRow_ = row;
        if (!rowHits_.empty()) ++rowHits_[row];
    }
    void noteHit(size_t q, size_t taken) {
        if (record_ != nullptr && base_ + q < recordBelow_)
            record_->push_back({base_ + q, sink_.taken(), uint32_t(taken), lastRow_});
    }
    void writeGeneral(const GeneralRow& g, const uint8_t* s);

    const Engine::Impl& e_;
    InputFile& in_;
    ScanMonitor& monitor_;
    const size_t block_;  // the most read and written at a time
    size_t readSize_;     // grows to block_ while reads come back full
    size_t windowSize_;
    std::unique_ptr<uint8_t[]> window_;  // only the data and the zeros after its end are read
    OutputSink sink_;
    size_t pos_ = 0, end_ = 0;  // the position and the end of the data, in the window
    uint64_t base_ = 0;         // input position of window_[0]
    uint64_t lastCheck_ = 0;    // position of the last stop check
    bool eof_ = false;
    uint64_t bytesRead_ = 0, hits_ = 0;
    std::vector<uint64_t> rowHits_;  // empty: not counted
    uint32_t lastRow_ = 0;           // the row of the latest hit
    IoError readError_;
    GeneralMemos memos_;
    SearchingTailFinder searching_;
    IndexedTails indexed_;
    Capture capture_;
    // The deep way: made when first needed, on while position < deepUntil_.
    std::unique_ptr<DeepScan> deep_;
    const DeepTables* tables_ = nullptr;
    bool inDeep_ = false;
    bool noDeep_ = false;
    bool stopAsked_ = false;  // the monitor said stop while the deep way's tables were built
    uint64_t deepUntil_ = 0;
    uint64_t plainUntil_ = 0;  // ScanWay::Alternate: the end of the plain way's turn
    // The plain way's allowance, in steps of work: it grows with every byte
    // passed and shrinks with every step taken; when it runs out, the deep way
    // takes over for a while.
    int64_t credit_ = 0;
    uint64_t creditAt_ = 0;    // the position the allowance was last grown at
    uint64_t creditWork_ = 0;  // and the work done by then
    // Work done, and by the last stop check, so that a slow stretch is checked
    // in time too.
    uint64_t work_ = 0, checkedWork_ = 0;
    std::vector<uint32_t> candidates_;
    std::vector<RecordedHit>* record_ = nullptr;
    uint64_t recordBelow_ = 0;
    uint64_t readUpTo_ = UINT64_MAX;
};

}  // namespace qm
