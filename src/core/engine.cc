#include "core/engine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/general_rows.h"
#include "core/literal_trie.h"
#include "core/start_filter.h"

namespace qm {

struct Engine::Impl {
    EngineOptions options;
    GeneralContext context;
    LiteralTrie trie;
    std::vector<std::string> literalRight;  // by row; a literal row's right text, wildcards dropped
    std::vector<GeneralRow> general;        // in row order
    LiteralTrie generalIndex;               // the general rows (by index) by their prefixes
    StartFilter filter;
    size_t need = 1;  // bytes from a position that must be at hand (or the end of the input)
    // Zeros written after the end of the input. An attempt stops at the first
    // zero; a trie walk may read up to its longest text + kSlack.
    size_t pad = 64;
};

namespace {

// Buffers start this small and grow to the block size, so small files stay cheap.
constexpr size_t kFirstBuffer = size_t(64) << 10;

// Gathers output and writes it in blocks; after a failure it takes nothing more.
class OutputSink {
  public:
    OutputSink(OutputFile& out, size_t capacity)
        : out_(out),
          capacity_(capacity),
          size_(std::min(capacity, kFirstBuffer)),
          buffer_(new uint8_t[size_]) {}

    void put(const void* data, size_t n) {
        if (n == 0 || failed_) return;
        if (used_ + n > size_ && size_ < capacity_) grow(used_ + n);
        if (used_ + n > size_) {
            flush();
            if (n >= size_) {
                write(data, n);
                return;
            }
        }
        copy(buffer_.get() + used_, static_cast<const uint8_t*>(data), n);
        used_ += n;
    }

    void flush() {
        if (used_ > 0) write(buffer_.get(), used_);
        used_ = 0;
    }

    bool failed() const { return failed_; }
    const IoError& error() const { return error_; }
    uint64_t written() const { return written_; }

  private:
    // Most pieces are a few bytes: copy them without a call.
    static void copy(uint8_t* to, const uint8_t* from, size_t n) {
        if (n > 16) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }

    void grow(size_t atLeast) {
        const size_t size = std::min(capacity_, std::max(atLeast, 2 * size_));
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[size]);
        std::memcpy(bigger.get(), buffer_.get(), used_);
        buffer_ = std::move(bigger);
        size_ = size;
    }

    void write(const void* data, size_t n) {
        if (failed_) return;
        Status st = out_.write(data, n);
        if (!st) {
            failed_ = true;
            error_ = st.error();
            return;
        }
        written_ += n;
    }

    OutputFile& out_;
    const size_t capacity_;  // the most the buffer grows to
    size_t size_;            // the buffer's current size
    std::unique_ptr<uint8_t[]> buffer_;
    size_t used_ = 0;
    uint64_t written_ = 0;
    bool failed_ = false;
    IoError error_;
};

// One scan: a window over the input that keeps `need` bytes of look-ahead
// beyond the position, zeros after the end of the input.
class Scanner {
  public:
    // sizeHint: the input's size when known, so a small input gets small buffers.
    Scanner(const Engine::Impl& e, InputFile& in, OutputFile& out, ScanMonitor& monitor,
            uint64_t sizeHint = UINT64_MAX)
        : e_(e),
          in_(in),
          monitor_(monitor),
          block_(
              size_t(std::clamp<uint64_t>(sizeHint, 1, std::max<size_t>(1, e.options.blockSize)))),
          readSize_(std::min(block_, kFirstBuffer)),
          windowSize_(2 * e.need + readSize_ + 64),
          window_(new uint8_t[windowSize_]),
          sink_(out, block_) {
        memos_.tail.resize(e.general.size());
    }

    ScanResult run() {
        // Checking twice per interval keeps the gap below it even across a long hit.
        constexpr uint64_t kStep = Engine::kCheckInterval / 2;
        uint64_t lastCheck = 0;
        for (;;) {
            if (!fill()) return finish(ScanStatus::ReadFailed);
            if (pos_ >= end_) break;
            const size_t safe = eof_ ? end_ : end_ - e_.need + 1;
            const uint64_t at = base_ + pos_;
            process(std::min<size_t>(safe, pos_ + size_t(lastCheck + kStep - at)));
            if (sink_.failed()) return finish(ScanStatus::WriteFailed);
            if (base_ + pos_ >= lastCheck + kStep) {
                lastCheck = base_ + pos_;
                if (monitor_.check(lastCheck, hits_)) return finish(ScanStatus::Stopped);
            }
        }
        sink_.flush();
        if (sink_.failed()) return finish(ScanStatus::WriteFailed);
        if (monitor_.check(base_ + pos_, hits_)) return finish(ScanStatus::Stopped);
        return finish(ScanStatus::Completed);
    }

  private:
    ScanResult finish(ScanStatus status) {
        ScanResult r;
        r.status = status;
        r.hits = hits_;
        r.bytesRead = bytesRead_;
        r.bytesWritten = sink_.written();
        if (status == ScanStatus::ReadFailed) r.error = readError_;
        if (status == ScanStatus::WriteFailed) r.error = sink_.error();
        return r;
    }

    // Reads until `need` bytes lie beyond the position or the input has ended.
    bool fill() {
        while (!eof_ && end_ - pos_ < e_.need) {
            // Room for a read and, after it, for the zeros of the end.
            if (windowSize_ - end_ < readSize_ + e_.need + 1) {
                std::memmove(window_.get(), window_.get() + pos_, end_ - pos_);
                base_ += pos_;
                end_ -= pos_;
                pos_ = 0;
            }
            if (windowSize_ - end_ < readSize_ + e_.need + 1) {
                const size_t size = 2 * e_.need + readSize_ + 64;
                std::unique_ptr<uint8_t[]> bigger(new uint8_t[size]);
                std::memcpy(bigger.get(), window_.get(), end_);
                window_ = std::move(bigger);
                windowSize_ = size;
            }
            Result<size_t> got = in_.read(window_.get() + end_, readSize_);
            if (!got) {
                readError_ = got.error();
                return false;
            }
            const size_t n = std::min(*got, readSize_);
            if (n == 0) {
                eof_ = true;
                std::memset(window_.get() + end_, 0, e_.pad);
            } else {
                end_ += n;
                bytesRead_ += n;
                if (n == readSize_ && readSize_ < block_)
                    readSize_ = std::min(block_, 2 * readSize_);
            }
        }
        return true;
    }

    // Handles the positions before limit (a hit may carry the position past it).
    void process(size_t limit) {
        const uint8_t* w = window_.get();
        size_t p = pos_, copyFrom = pos_;
        if (!e_.options.prefilter) {
            while (p < limit) {
                const size_t taken = matchAt(w + p, base_ + p, w + copyFrom, p - copyFrom);
                p += taken > 0 ? taken : 1;
                if (taken > 0) copyFrom = p;
            }
        } else {
            // Candidates of the 64 bytes from `block` on, those before p cleared.
            const StartFilter& filter = e_.filter;
            size_t block = p;
            uint64_t bits = 0;
            bool loaded = false;
            while (p < limit) {
                if (!loaded || p >= block + 64) {
                    block = p;
                    bits = filter.block(w + block, std::min<size_t>(64, limit - block));
                    loaded = true;
                } else {
                    bits &= ~uint64_t(0) << (p - block);
                }
                if (bits == 0) {
                    p = std::max(p, std::min(block + 64, limit));
                    loaded = false;
                    continue;
                }
                const size_t q = block + size_t(__builtin_ctzll(bits));
                if (!filter.canStart(w[q])) {
                    p = q + 1;
                    continue;
                }
                const size_t taken = matchAt(w + q, base_ + q, w + copyFrom, q - copyFrom);
                p = q + (taken > 0 ? taken : 1);
                if (taken > 0) copyFrom = p;
            }
        }
        sink_.put(w + copyFrom, p - copyFrom);
        pos_ = p;
    }

    // Tries the rows at s; on a hit writes the pending copied bytes and the
    // replacement and returns the bytes taken.
    size_t matchAt(const uint8_t* s, uint64_t at, const uint8_t* pending, size_t pendingSize) {
        LiteralMatch lit;
        if (!e_.trie.empty()) lit = e_.trie.match(s);
        if (!e_.generalIndex.empty()) {
            // The general rows whose prefix is here; only those below the literal
            // row can win, tried in row order.
            candidates_.clear();
            e_.generalIndex.matchAll(s, kNoRow, candidates_);
            if (candidates_.size() > 1) std::sort(candidates_.begin(), candidates_.end());
            for (const uint32_t gi : candidates_) {
                const GeneralRow& g = e_.general[gi];
                if (g.row >= lit.row) break;
                const int64_t taken = attemptGeneral(g, gi, e_.context, s, at, memos_, capture_);
                if (taken <= 0) continue;
                sink_.put(pending, pendingSize);
                writeGeneral(g, s);
                ++hits_;
                return size_t(taken);
            }
        }
        if (lit.row == kNoRow) return 0;
        sink_.put(pending, pendingSize);
        const std::string& right = e_.literalRight[lit.row];
        sink_.put(right.data(), right.size());
        ++hits_;
        return lit.length;
    }

    void writeGeneral(const GeneralRow& g, const uint8_t* s) {
        const uint8_t joker = e_.context.joker;
        const std::string& right = g.right;
        size_t from = 0;
        for (size_t q = 0; q < right.size(); ++q) {
            if (joker == 0 || uint8_t(right[q]) != joker) continue;
            sink_.put(right.data() + from, q - from);
            const int64_t fromRun = std::min(capture_.count, capture_.runLength);
            sink_.put(s + capture_.run, size_t(fromRun));
            sink_.put(capture_.extra.data(), size_t(capture_.count - fromRun));
            from = q + 1;
        }
        sink_.put(right.data() + from, right.size() - from);
    }

    const Engine::Impl& e_;
    InputFile& in_;
    ScanMonitor& monitor_;
    const size_t block_;
    size_t readSize_;  // grows to block_ while reads come back full
    size_t windowSize_;
    std::unique_ptr<uint8_t[]> window_;  // only the data and the zeros after its end are read
    OutputSink sink_;
    size_t pos_ = 0, end_ = 0;  // the position and the end of the data, in the window
    uint64_t base_ = 0;         // input position of window_[0]
    bool eof_ = false;
    uint64_t bytesRead_ = 0, hits_ = 0;
    IoError readError_;
    GeneralMemos memos_;
    Capture capture_;
    std::vector<uint32_t> candidates_;
};

class MemoryInput : public InputFile {
  public:
    explicit MemoryInput(std::string_view data) : data_(data) {}
    Result<size_t> read(void* buf, size_t n) override {
        const size_t k = std::min(n, data_.size() - at_);
        std::memcpy(buf, data_.data() + at_, k);
        at_ += k;
        return k;
    }

  private:
    std::string_view data_;
    size_t at_ = 0;
};

class StringOutput : public OutputFile {
  public:
    explicit StringOutput(std::string& s) : s_(s) {}
    Status write(const void* buf, size_t n) override {
        s_.append(static_cast<const char*>(buf), n);
        return {};
    }
    Status close() override { return {}; }

  private:
    std::string& s_;
};

bool isLiteral(std::string_view left, std::string_view tail, uint8_t joker) {
    if (left.empty() || int64_t(left.size()) > kMaxAttemptBytes || !tail.empty()) return false;
    if (left.find('\0') != std::string_view::npos) return false;
    return joker == 0 || left.find(char(joker)) == std::string_view::npos;
}

}  // namespace

Engine::Engine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Engine::~Engine() = default;

std::shared_ptr<const Engine> Engine::compile(const ReplacementTable& table, uint8_t joker,
                                              EngineOptions options) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->context = {joker, table.MaxLeft};
    const size_t rows = std::min({size_t(std::max(table.N_Replacements, 0)), table.LeftLen.size(),
                                  table.LeftBytes.size(), table.RightLen.size()});
    impl->literalRight.resize(rows);

    std::vector<LiteralTrie::Entry> entries;
    std::array<bool, 256> starts{};
    for (size_t r = 0; r < rows; ++r) {
        const int64_t len = table.LeftLen[r];
        if (len <= 0 || table.leftByte(1, int64_t(r)) == 0) continue;  // never hits
        const std::string_view bytes = table.LeftBytes[r];
        const std::string_view tail =
            r < table.LeftTail.size() ? std::string_view(table.LeftTail[r]) : std::string_view();
        // (A text past MaxLeft or with bytes past LeftLen is left to the step rules.)
        if (int64_t(bytes.size()) == len && len <= table.MaxLeft && isLiteral(bytes, tail, joker)) {
            entries.push_back({bytes, uint32_t(r)});
            std::string& right = impl->literalRight[r];
            for (int64_t q = 1; q <= table.RightLen[r]; ++q) {
                const uint8_t b = table.rightByte(q, int64_t(r));
                if (joker == 0 || b != joker) right.push_back(char(b));  // no capture to write
            }
            starts[uint8_t(bytes[0])] = true;
            continue;
        }
        GeneralRow g;
        if (!makeGeneralRow(table, uint32_t(r), joker, g)) continue;
        starts[uint8_t(g.left[0])] = true;
        impl->general.push_back(std::move(g));
    }
    impl->trie = LiteralTrie(std::move(entries));

    std::vector<LiteralTrie::Entry> prefixes;
    for (size_t i = 0; i < impl->general.size(); ++i) {
        const GeneralRow& g = impl->general[i];
        prefixes.push_back({std::string_view(g.left).substr(0, g.prefix), uint32_t(i)});
    }
    impl->generalIndex = LiteralTrie(std::move(prefixes), true);

    // Every walk reads at most its longest text + kSlack bytes, an attempt at
    // most kMaxAttemptBytes + 2.
    const size_t longest = std::max(impl->trie.maxLength(), impl->generalIndex.maxLength());
    impl->need = longest + LiteralTrie::kSlack;
    if (!impl->general.empty()) impl->need = std::max(impl->need, size_t(kMaxAttemptBytes) + 2);
    impl->pad = std::min(longest + 64, impl->need + 1);
    impl->filter = StartFilter(starts);
    return std::shared_ptr<const Engine>(new Engine(std::move(impl)));
}

ScanResult Engine::scan(InputFile& in, OutputFile& out, ScanMonitor& monitor) const {
    return Scanner(*impl_, in, out, monitor).run();
}

std::string Engine::transform(std::string_view input, uint64_t* hits) const {
    std::string output;
    output.reserve(input.size());
    MemoryInput in(input);
    StringOutput out(output);
    NoMonitor monitor;
    const ScanResult r = Scanner(*impl_, in, out, monitor, input.size()).run();
    if (hits != nullptr) *hits = r.hits;
    return output;
}

}  // namespace qm
