#include "core/scanner.h"

#include <algorithm>
#include <cstring>

namespace qm {
namespace {

// Buffers start this small and grow to the block size, so small files stay cheap.
constexpr size_t kFirstBuffer = size_t(64) << 10;
// The least a read asks for.
constexpr size_t kSmallRead = size_t(4) << 10;

// The plain way's allowance: steps of work per byte passed, and the most it
// saves up. A step is a byte of a trie walk or an attempt's, or 16 bytes of a
// search.
constexpr int64_t kCreditPerByte = 8;
constexpr int64_t kCreditCap = int64_t(1) << 16;
// Once taken, the deep way goes on for at least this many bytes.
constexpr uint64_t kDeepStint = uint64_t(1) << 20;
// Work (in steps) after which the monitor is asked, however few bytes it took.
constexpr uint64_t kWorkPerCheck = uint64_t(1) << 20;

constexpr int64_t kMax = kMaxAttemptBytes;

// matchAt's answer when a position costs too much for the plain way.
constexpr size_t kLeftToDeep = SIZE_MAX;

// Most pieces are a few bytes: copy them without a call.
void copySmall(uint8_t* to, const uint8_t* from, size_t n) {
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

}  // namespace

OutputSink::OutputSink(OutputFile& out, size_t capacity, size_t first, std::string* direct)
    : out_(out),
      direct_(direct),
      capacity_(capacity),
      size_(direct != nullptr ? 0 : std::min(capacity, first)),
      buffer_(direct != nullptr ? nullptr : new uint8_t[size_]) {}

void OutputSink::put(const void* data, size_t n) {
    if (n == 0 || failed_) return;
    if (direct_ != nullptr) {
        direct_->append(static_cast<const char*>(data), n);
        written_ += n;
        return;
    }
    if (used_ + n > size_ && size_ < capacity_) grow(used_ + n);
    if (used_ + n > size_) {
        flush();
        if (n >= size_) {
            write(data, n);
            return;
        }
    }
    copySmall(buffer_.get() + used_, static_cast<const uint8_t*>(data), n);
    used_ += n;
}

void OutputSink::flush() {
    if (used_ > 0) write(buffer_.get(), used_);
    used_ = 0;
}

void OutputSink::grow(size_t atLeast) {
    const size_t size = std::min(capacity_, std::max(atLeast, 2 * size_));
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[size]);
    std::memcpy(bigger.get(), buffer_.get(), used_);
    buffer_ = std::move(bigger);
    size_ = size;
}

void OutputSink::write(const void* data, size_t n) {
    if (failed_) return;
    Status st = out_.write(data, n);
    if (!st) {
        failed_ = true;
        error_ = st.error();
        return;
    }
    written_ += n;
}

Scanner::Scanner(const Engine::Impl& e, InputFile& in, OutputFile& out, ScanMonitor& monitor,
                 uint64_t start, uint64_t sizeHint, bool countRows, std::string* direct)
    : e_(e),
      in_(in),
      monitor_(monitor),
      block_(std::max<size_t>(1, e.options.blockSize)),
      // A known size sizes the first buffers whole; an unknown one starts small.
      readSize_(sizeHint != UINT64_MAX ? size_t(std::clamp<uint64_t>(sizeHint, 1, block_))
                                       : std::min(block_, kFirstBuffer)),
      windowSize_(2 * e.need + readSize_ + 64),
      window_(new uint8_t[windowSize_]),
      sink_(out, block_, readSize_, direct),
      base_(start),
      lastCheck_(start),
      searching_(e.general, memos_),
      credit_(kCreditCap),
      creditAt_(start) {
    memos_.tail.resize(e.general.size());
    if (countRows) rowHits_.assign(std::max<size_t>(e.rowCount, 1), 0);
}

ScanResult Scanner::run() {
    ScanStatus status = advance(UINT64_MAX);
    if (status == ScanStatus::Completed) status = flush();
    if (status == ScanStatus::Completed && monitor_.check(position(), hits_))
        status = ScanStatus::Stopped;
    return result(status);
}

ScanStatus Scanner::advance(uint64_t until) {
    // Checking twice per interval keeps the gap below it even across a long hit.
    constexpr uint64_t kStep = Engine::kCheckInterval / 2;
    while (position() < until) {
        if (!fill()) return ScanStatus::ReadFailed;
        if (pos_ >= end_) break;  // the end of the input
        const size_t safe = eof_ ? end_ : end_ - e_.need + 1;
        const uint64_t at = position();
        size_t limit = std::min<size_t>(safe, pos_ + size_t(lastCheck_ + kStep - at));
        if (until - at < limit - pos_) limit = pos_ + size_t(until - at);
        process(limit);
        if (sink_.failed()) return ScanStatus::WriteFailed;
        if (stopAsked_) return ScanStatus::Stopped;  // while the deep way's tables were built
        if (position() >= lastCheck_ + kStep || work_ - checkedWork_ >= kWorkPerCheck) {
            lastCheck_ = position();
            checkedWork_ = work_;
            if (monitor_.check(lastCheck_, hits_)) return ScanStatus::Stopped;
        }
    }
    return ScanStatus::Completed;
}

ScanStatus Scanner::flush() {
    sink_.flush();
    return sink_.failed() ? ScanStatus::WriteFailed : ScanStatus::Completed;
}

void Scanner::record(std::vector<RecordedHit>* to, uint64_t below) {
    record_ = to;
    recordBelow_ = below;
}

ScanResult Scanner::result(ScanStatus status) const {
    ScanResult r;
    r.status = status;
    r.hits = hits_;
    if (!rowHits_.empty()) {
        r.rowHits = rowHits_;
        r.rowHits.resize(e_.rowCount);
    }
    r.bytesRead = bytesRead_;
    r.bytesWritten = sink_.written();
    if (status == ScanStatus::ReadFailed) r.error = readError_;
    if (status == ScanStatus::WriteFailed) r.error = sink_.error();
    return r;
}

// Reads until `need` bytes lie beyond the position or the input has ended.
bool Scanner::fill() {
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
        size_t want = readSize_;
        if (readUpTo_ != UINT64_MAX) {
            const uint64_t at = base_ + end_;
            want = size_t(std::clamp<uint64_t>(readUpTo_ > at ? readUpTo_ - at : 0,
                                               std::min(kSmallRead, readSize_), readSize_));
        }
        Result<size_t> got = in_.read(window_.get() + end_, want);
        if (!got) {
            readError_ = got.error();
            return false;
        }
        const size_t n = std::min(*got, want);
        if (n == 0) {
            eof_ = true;
            std::memset(window_.get() + end_, 0, e_.pad);
        } else {
            end_ += n;
            bytesRead_ += n;
            if (n == readSize_ && readSize_ < block_) readSize_ = std::min(block_, 2 * readSize_);
        }
    }
    return true;
}

// Handles the positions before limit (a hit may carry the position past it),
// or fewer once enough work is done.
void Scanner::process(size_t limit) {
    size_t p = pos_, copyFrom = pos_;
    while (p < limit && work_ - checkedWork_ < kWorkPerCheck && !stopAsked_)
        p = inDeep_ ? processDeep(p, limit, copyFrom) : processPlain(p, limit, copyFrom);
    sink_.put(window_.get() + copyFrom, p - copyFrom);
    pos_ = p;
}

size_t Scanner::processPlain(size_t p, size_t limit, size_t& copyFrom) {
    const ScanWay way = e_.options.way;
    PlainTurn turn{way != ScanWay::Plain && e_.deepDepth > 0 && !noDeep_, copyFrom};
    if (turn.deepPossible && way == ScanWay::Deep && (enterDeep(p) || stopAsked_)) return p;
    if (turn.deepPossible && way == ScanWay::Alternate) {
        // A turn of the plain way ends a few bytes on.
        const uint64_t at = base_ + p;
        if (plainUntil_ <= at) plainUntil_ = at + 1 + at % 3;
        if (plainUntil_ - at < limit - p) limit = p + size_t(plainUntil_ - at);
    }
    bool ended = false;  // the turn ended at p: the deep way takes over, or the monitor is due
    p = e_.options.prefilter ? plainFiltered(turn, p, limit, ended)
                             : plainEveryPosition(turn, p, limit, ended);
    if (!ended && turn.deepPossible && way == ScanWay::Alternate && base_ + p >= plainUntil_)
        enterDeep(p);
    return p;
}

// Whether the plain way goes on at q, looked at every 64 positions or so and
// as soon as the work passes workLimit: its allowance grows with the bytes
// passed and shrinks with the work done. A position whose rows cost more than
// the allowance is left to the deep way (creditLimit), before anything of it
// is written.
bool Scanner::goesOn(PlainTurn& turn, size_t q) {
    if (work_ - checkedWork_ >= kWorkPerCheck) return false;  // time to ask the monitor
    turn.workLimit = checkedWork_ + kWorkPerCheck;
    if (!turn.deepPossible) return true;
    const uint64_t at = base_ + q;
    credit_ = std::min(kCreditCap, credit_ + kCreditPerByte * int64_t(at - creditAt_)) -
              int64_t(work_ - creditWork_);
    creditAt_ = at;
    creditWork_ = work_;
    if (credit_ <= 0 && (enterDeep(q) || stopAsked_)) return false;
    turn.creditLimit =
        work_ + uint64_t(std::max<int64_t>(credit_, 0)) + uint64_t(kCreditPerByte) * 64;
    turn.workLimit = std::min(turn.workLimit, turn.creditLimit);
    return true;
}

size_t Scanner::tryAt(PlainTurn& turn, size_t q) {
    const uint8_t* w = window_.get();
    const size_t from = turn.copyFrom;
    size_t taken = matchAt(w + q, base_ + q, w + from, q - from, turn.creditLimit);
    if (taken == kLeftToDeep) {
        if (enterDeep(q) || stopAsked_) return taken;
        taken = matchAt(w + q, base_ + q, w + from, q - from, UINT64_MAX);
    }
    if (taken > 0) noteHit(q, taken);
    return taken;
}

size_t Scanner::plainEveryPosition(PlainTurn& turn, size_t p, size_t limit, bool& ended) {
    for (size_t next = p; p < limit;) {
        if ((p >= next || work_ > turn.workLimit) && !goesOn(turn, p)) {
            ended = true;
            return p;
        }
        if (p >= next) next = p + 64;
        const size_t taken = tryAt(turn, p);
        if (taken == kLeftToDeep) {
            ended = true;
            return p;
        }
        p += taken > 0 ? taken : 1;
        if (taken > 0) turn.copyFrom = p;
    }
    return p;
}

size_t Scanner::plainFiltered(PlainTurn& turn, size_t p, size_t limit, bool& ended) {
    // Candidates of the 64 positions from `block` on, those before p cleared.
    // The 8 bytes after a position before limit are at hand: data, or the
    // zeros after the input's end.
    const uint8_t* w = window_.get();
    const FingerprintFilter& filter = e_.filter;
    size_t block = p, nextLook = p;  // whether the plain way goes on: looked at every 256 bytes
    uint64_t bits = 0;
    bool loaded = false;
    while (p < limit) {
        if (!loaded || p >= block + 64) {
            if (p >= nextLook) {
                if (!goesOn(turn, p)) {
                    ended = true;
                    return p;
                }
                nextLook = p + 256;
            }
            block = p;
            bits = filter.candidates(w + block, std::min<size_t>(64, limit - block));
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
        const size_t taken =
            work_ > turn.workLimit && !goesOn(turn, q) ? kLeftToDeep : tryAt(turn, q);
        if (taken == kLeftToDeep) {
            ended = true;
            return q;
        }
        p = q + (taken > 0 ? taken : 1);
        if (taken > 0) turn.copyFrom = p;
    }
    return p;
}

bool Scanner::enterDeep(size_t p) {
    if (!deep_) {
        tables_ = e_.deepTables([this] { return stopAsked_ = monitor_.check(position(), hits_); });
        if (tables_ == nullptr) {
            // Stopped, or another scan builds them: the plain way meanwhile.
            credit_ = kCreditCap;
            return false;
        }
        if (tables_->automaton.failed()) {
            noDeep_ = true;  // too large a list for it: the plain way throughout
            return false;
        }
        // An input that has ended needs no more room than what is left of it.
        const uint64_t span = eof_ ? end_ - p + 2 : UINT64_MAX;
        deep_ = std::make_unique<DeepScan>(e_, *tables_, span);
        indexed_.use(deep_.get(), tables_);
    }
    inDeep_ = true;
    const uint64_t at = base_ + p;
    deepUntil_ = e_.options.way == ScanWay::Deep        ? UINT64_MAX
                 : e_.options.way == ScanWay::Alternate ? at + 1 + at % 61
                                                        : at + kDeepStint;
    deep_->resume(at);
    return true;
}

size_t Scanner::processDeep(size_t p, size_t limit, size_t& copyFrom) {
    const uint8_t* w = window_.get();
    DeepScan& deep = *deep_;
    while (p < limit) {
        const uint64_t at = base_ + p;
        if (at >= deepUntil_) {
            // Back to the plain way, with a full allowance.
            inDeep_ = false;
            credit_ = kCreditCap;
            creditAt_ = at;
            creditWork_ = work_;
            return p;
        }
        deep.reach(at, w, base_, base_ + end_, eof_);
        const size_t taken = matchDeep(w + p, at, w + copyFrom, p - copyFrom);
        ++work_;
        if (taken > 0) {
            noteHit(p, taken);
            p += taken;
            copyFrom = p;
        } else {
            ++p;
        }
        if (work_ - checkedWork_ >= kWorkPerCheck) break;
    }
    return p;
}

// Tries the rows at s; on a hit writes the pending copied bytes and the
// replacement and returns the bytes taken.
size_t Scanner::matchAt(const uint8_t* s, uint64_t at, const uint8_t* pending, size_t pendingSize,
                        uint64_t workLimit) {
    LiteralMatch lit;
    uint64_t spent = 1;
    auto charge = [&] { work_ += spent; };
    if (!e_.trie.empty()) {
        lit = e_.index.match(s, e_.trie);
        spent += lit.walked;
    }
    if (!e_.generalIndex.empty() && e_.generalStarts.canStart(s[0], s[1])) {
        // The general rows whose key is here; only those below the literal
        // row can win, tried in row order.
        candidates_.clear();
        spent += e_.generalIndex.matchAll(s, kNoRow, candidates_);
        spent += candidates_.size();
        if (candidates_.size() > 1) std::sort(candidates_.begin(), candidates_.end());
        const uint64_t scanned = memos_.scanned;
        searching_.look(s, at);
        for (const uint32_t gi : candidates_) {
            const GeneralRow& g = e_.general[gi];
            if (g.row >= lit.row) break;
            const AttemptOutcome o = attemptGeneral(
                g, gi, e_.context, s, at, at + uint64_t(kMax + 1), memos_, searching_, capture_);
            spent += 4 + o.work;
            if (o.taken <= 0) {
                if (work_ + spent + (memos_.scanned - scanned) / 16 <= workLimit) continue;
                spent += (memos_.scanned - scanned) / 16;
                charge();
                return kLeftToDeep;  // too dear: nothing written, the deep way takes over here
            }
            spent += (memos_.scanned - scanned) / 16;
            charge();
            sink_.put(pending, pendingSize);
            writeGeneral(g, s);
            countHit(g.row);
            return size_t(o.taken);
        }
        spent += (memos_.scanned - scanned) / 16;
    }
    charge();
    if (lit.row == kNoRow) return 0;
    sink_.put(pending, pendingSize);
    const std::string& right = e_.literalRight[lit.row];
    sink_.put(right.data(), right.size());
    countHit(lit.row);
    return lit.length;
}

TailStart Scanner::IndexedTails::first(size_t slot, uint64_t, uint64_t to) {
    const DeepTables& d = *d_;
    const uint32_t t = d.tailTerminal[slot];
    if (t == PrefixAutomaton::kNone) return {to, false};  // a tail that never ends in time
    const uint64_t q = deep_->index()->first(t, d.automaton.below(t));
    if (q != kNoPosition) return {q, true};
    return {deep_->labelled(), false};
}

// matchAt the deep way: the literal row from the automaton, and of the
// wildcard rows below it only those awake, lowest first.
size_t Scanner::matchDeep(const uint8_t* s, uint64_t at, const uint8_t* pending,
                          size_t pendingSize) {
    const uint32_t t = deep_->terminalAt(at);
    if (t == PrefixAutomaton::kNone) return 0;
    const DeepTables& d = *tables_;
    const uint32_t lit = d.pathRow[t];
    if (!e_.general.empty()) {
        const PrefixAutomaton& a = d.automaton;
        StartIndex& index = *deep_->index();
        WakeSet& wake = *deep_->wake();
        wake.advance(at);
        const size_t bound = lit == kNoRow ? e_.general.size() : d.slotFrom[lit];
        const uint64_t far = std::min(at + uint64_t(kMax) + kSleepReach, base_ + end_);
        for (size_t slot; (slot = wake.lowest(bound)) != SIZE_MAX;) {
            const uint32_t key = d.keyTerminal[slot];
            if (t < key || t >= a.below(key)) {
                // Not here: asleep until its key's next start.
                const uint64_t next = index.first(key, a.below(key));
                wake.sleep(slot, std::max(at + 1, next != kNoPosition ? next : deep_->labelled()));
                ++work_;
                continue;
            }
            const GeneralRow& g = e_.general[slot];
            const AttemptOutcome o =
                attemptGeneral(g, slot, e_.context, s, at, far, memos_, indexed_, capture_);
            work_ += 4 + o.work;
            if (o.taken > 0) {
                sink_.put(pending, pendingSize);
                writeGeneral(g, s);
                countHit(g.row);
                return size_t(o.taken);
            }
            wake.sleep(slot, o.wake);
        }
    }
    if (lit == kNoRow) return 0;
    sink_.put(pending, pendingSize);
    const std::string& right = e_.literalRight[lit];
    sink_.put(right.data(), right.size());
    countHit(lit);
    return d.pathLength[t];
}

void Scanner::writeGeneral(const GeneralRow& g, const uint8_t* s) {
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

}  // namespace qm
