#include "core/general_rows.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qm {
namespace {

constexpr int64_t kMax = kMaxAttemptBytes;
constexpr int64_t kNever = INT64_MAX / 4;

// The first match in [a, b) (or b), reusing what memo knows about the input and
// remembering what this search learns. find(x, y) searches [x, y) the same way;
// scanned counts the positions it looked at (and `extra` more per search).
template <class Find>
uint64_t remembered(SearchMemo& memo, uint64_t& scanned, uint64_t extra, uint64_t a, uint64_t b,
                    Find find) {
    uint64_t start = a, keepFrom = a;
    if (memo.from <= a && a <= memo.pos) {
        if (memo.found || memo.pos >= b) return std::min(memo.pos, b);
        start = memo.pos;
        keepFrom = memo.from;
    }
    const uint64_t hit = find(start, b);
    scanned += hit - start + extra;
    memo = {keepFrom, hit, hit < b};
    return hit;
}

}  // namespace

namespace {

// The row's bytes as the dense view reads them (zeros up to LeftLen), its
// right text, tail, flag and first wildcard.
void takeTexts(const ReplacementTable& table, uint32_t row, uint8_t joker, GeneralRow& g) {
    const int64_t r = row;
    g.left = table.LeftBytes[size_t(r)];
    if (int64_t(g.left.size()) < g.len) g.left.resize(size_t(g.len), '\0');
    for (int64_t q = 1; q <= table.RightLen[size_t(r)]; ++q)
        g.right.push_back(char(table.rightByte(q, r)));
    if (size_t(r) < table.LeftTail.size()) g.tail = table.LeftTail[size_t(r)];
    g.jokerRight = table.jokerRight(r);
    if (joker != 0) {
        const size_t w = std::string_view(g.left).substr(0, size_t(g.len)).find(char(joker));
        g.joker = w == std::string::npos ? 0 : int64_t(w) + 1;
    }
}

// The key: up to the wildcard every byte is compared strictly, so a hit must
// find each one, except that once the text taken holds the tail the surplus
// falls with every step and a shorter attempt can hit; the key ends where an
// attempt that broke off would already hit. Runs the steps on the text itself
// to find that point and the state there; returns the key's end (d), or -1
// when the row can never hit.
int64_t findKey(const ReplacementTable& table, GeneralRow& g, int64_t strictEnd) {
    const int64_t tl = int64_t(g.tail.size());
    int64_t tailEnd = kNever;  // the step at which the key's bytes first hold the tail
    if (tl > 0) {
        const size_t at = std::string_view(g.left).substr(0, size_t(strictEnd)).find(g.tail);
        if (at != std::string_view::npos) tailEnd = int64_t(at) + tl - 1;
    }
    int64_t x = 0, d = 0;
    bool found = false;
    for (; d < strictEnd; ++d) {
        if (d + 1 > g.len + x) break;           // breaking off here would hit
        if (d + 1 > table.MaxLeft) return -1;   // every attempt ends here, short
        if (g.left[size_t(d)] == 0) return -1;  // and here
        if (!found && d >= tailEnd) found = true;
        if (found) x -= tl - 1;
    }
    if (d > kMax) return -1;
    g.prefix = uint32_t(std::max<int64_t>(d, 1));
    g.keyX = x;
    g.keyFound = found;
    g.keyJoker = g.joker == 1;  // the wildcard first: itself, then the phase
    return d;
}

// Once the text taken holds the tail, breaking off hits as soon as the
// surplus has fallen far enough; when the steps up to there take any byte
// (the wildcard and the one after it), a hit needs no more than that many
// bytes after the key (ending at d) that are not zero. False when the row can
// never hit.
bool findAfterKey(const ReplacementTable& table, uint8_t joker, GeneralRow& g, int64_t d) {
    auto L = [&](int64_t k) -> uint8_t {
        return k >= 1 && k <= int64_t(g.left.size()) ? uint8_t(g.left[size_t(k - 1)]) : 0;
    };
    auto isJoker = [joker](uint8_t b) { return joker != 0 && b == joker; };
    const int64_t tl = int64_t(g.tail.size());
    bool jokerSet = g.keyJoker;
    for (int64_t i = d, k = d + 1, y = g.keyX;; ++i, ++k) {
        if (i + 1 > g.len + y) {
            g.afterKey = int32_t(i - d);
            return true;
        }
        if (k > table.MaxLeft) return false;                      // every attempt ends here, short
        if (!(isJoker(L(k)) && k > 1) && !jokerSet) return true;  // a byte to compare: not known
        jokerSet = isJoker(L(k));
        y -= tl - 1;
    }
}

}  // namespace

bool makeGeneralRow(const ReplacementTable& table, uint32_t row, uint8_t joker, GeneralRow& g) {
    g = GeneralRow{};
    g.row = row;
    g.len = table.LeftLen[size_t(row)];
    if (g.len <= 0 || table.leftByte(1, row) == 0) return false;
    takeTexts(table, row, joker, g);

    if (g.joker == 1 && g.len == 1) {
        g.kind = GeneralRow::Kind::OnlyWildcard;
        g.prefix = 1;
        return true;
    }
    if (g.joker >= 2 && g.joker == g.len) {
        g.kind = GeneralRow::Kind::FinalWildcard;
        if (g.joker - 1 >= kMax) return false;  // no room left for the captured bytes
        if (std::string_view(g.left).substr(0, size_t(g.joker - 1)).find('\0') !=
            std::string_view::npos)
            return false;  // an attempt ends at a zero byte before the wildcard
        g.prefix = uint32_t(g.joker - 1);
        return true;
    }
    g.kind = GeneralRow::Kind::Stepwise;
    const int64_t strictEnd = g.joker == 1 ? 1 : g.joker > 0 ? g.joker - 1 : g.len;
    const int64_t d = findKey(table, g, strictEnd);
    if (d < 0) return false;
    if (g.keyFound && g.len + 2 <= kMax && !findAfterKey(table, joker, g, d)) return false;
    if (!g.keyFound && d == strictEnd && g.joker >= 1) {
        // Past the key the wildcard phase runs until the text taken holds the
        // tail; one that never can (empty, or with a zero byte, which ends the
        // attempt first) never ends it in time.
        if (g.tail.empty() || g.tail.find('\0') != std::string::npos) return false;
        g.tailDecides = g.joker + 1 <= table.MaxLeft;  // else the phase never starts
    }
    return true;
}

TailStart SearchingTailFinder::first(size_t slot, uint64_t from, uint64_t to) {
    const std::string& tail = rows_[slot].tail;
    const uint8_t* s = s_;
    const uint64_t at = at_;
    const uint64_t start = remembered(
        memos_.tail[slot], memos_.scanned, tail.size(), from, to, [&](uint64_t x, uint64_t y) {
            // memmem takes time linear in the bytes, however the tail repeats itself.
            const void* f = tail.size() == 1 ? std::memchr(s + (x - at), tail[0], size_t(y - x))
                                             : memmem(s + (x - at), size_t(y - x) + tail.size() - 1,
                                                      tail.data(), tail.size());
            return f == nullptr ? y : at + uint64_t(static_cast<const uint8_t*>(f) - s);
        });
    return {start, start < to};
}

namespace {

// The wildcard alone matches itself: one byte, taken as the wildcard's text.
AttemptOutcome attemptOnlyWildcard(const GeneralRow& g, uint64_t at, Capture& capture) {
    AttemptOutcome out;
    out.wake = at + 1;
    if (g.jokerRight) capture.runLength = capture.count = 1;
    out.taken = 1;
    return out;
}

// A final wildcard takes the rest of the line, looked for further than a hit
// can reach, so that a line too long tells how far on none fits.
AttemptOutcome attemptFinalWildcard(const GeneralRow& g, const uint8_t* s, uint64_t at,
                                    uint64_t far, GeneralMemos& memos, Capture& capture) {
    AttemptOutcome out;
    out.wake = at + 1;
    const int64_t w = g.joker;
    const uint64_t a = at + uint64_t(w - 1), b = std::max(far, at + uint64_t(kMax + 1));
    const uint64_t end =
        remembered(memos.lineEnd, memos.scanned, 0, a, b, [&](uint64_t x, uint64_t y) {
            for (; x < y; ++x) {
                const uint8_t c = s[x - at];
                if (c == 0 || c == '\r' || c == '\n') break;
            }
            return x;
        });
    const int64_t n = int64_t(end - a);
    if (n == 0) return out;
    if (w - 1 + n > kMax) {
        // Until the line's end is within reach from a later start.
        out.wake = std::max(at + 1, end - uint64_t(kMax));
        return out;
    }
    if (g.jokerRight) {
        capture.run = w - 1;
        capture.runLength = capture.count = n;
    }
    out.taken = w - 1 + n;
    return out;
}

// Where the attempt's text first holds the tail, as far as it matters: a zero
// byte ends the attempt, so only a tail before the first one counts.
struct TailBeforeZero {
    int64_t zero = 0;           // index of the first zero byte from s (kMax + 1: none in reach)
    int64_t tailDone = kNever;  // index at which the text taken first holds the tail
    TailStart tail;             // where the first tail from `at` on starts, as far as looked for
    uint64_t endsBefore = 0;    // tails that start before this end before the zero
};

TailBeforeZero tailBeforeZero(const GeneralRow& g, size_t slot, const uint8_t* s, uint64_t at,
                              GeneralMemos& memos, TailFinder& tails) {
    TailBeforeZero t;
    auto findZero = [&](uint64_t from, uint64_t to) {
        const void* p = std::memchr(s + (from - at), 0, size_t(to - from));
        return p == nullptr ? to : at + uint64_t(static_cast<const uint8_t*>(p) - s);
    };
    t.zero = int64_t(
        remembered(memos.zero, memos.scanned, 0, at, at + uint64_t(kMax + 1), findZero) - at);
    const int64_t tl = int64_t(g.tail.size());
    const uint64_t b = at + uint64_t(std::max<int64_t>(t.zero - tl + 1, 0));
    t.endsBefore = b;
    if (!g.keyFound && tl > 0) {
        // (Also when none fits before the zero: where the next one is tells
        // how long the row cannot hit.)
        t.tail = b > at || g.tailDecides ? tails.first(slot, at, std::max(b, at + 1))
                                         : TailStart{at, false};
        if (t.tail.exact && t.tail.start < b) t.tailDone = int64_t(t.tail.start - at) + tl - 1;
    }
    return t;
}

// A miss whose text never held the tail: a later start hits only once a tail
// ends within reach, before the next zero byte. The first tail from `at` on
// ends at `end` or later.
uint64_t wakeWithoutTail(const GeneralRow& g, const TailBeforeZero& t, uint64_t at,
                         TailFinder& tails) {
    const uint64_t tl = g.tail.size();
    const bool zeroSeen = t.zero <= kMax;
    uint64_t end = t.tail.start + tl - 1;
    // A tail holds no zero byte, so none that starts before the zero ends after it.
    const uint64_t z = at + uint64_t(t.zero);
    if (zeroSeen && (!t.tail.exact || t.tail.start >= t.endsBefore)) end = std::max(end, z + tl);
    // From no start up to the last zero before that end can it come in time.
    return std::max({at + 1, end > uint64_t(kMax) ? end - uint64_t(kMax) : 0,
                     zeroSeen ? tails.lastZeroBefore(end, z) + 1 : 0});
}

// One attempt of a stepwise row from the end of its key on, step by step
// (i: the index of c, that is m - 1).
class StepwiseAttempt {
  public:
    StepwiseAttempt(const GeneralRow& g, const GeneralContext& ctx, const uint8_t* s, uint64_t at,
                    uint64_t far, const TailBeforeZero& t, Capture& capture)
        : g_(g),
          ctx_(ctx),
          s_(s),
          at_(at),
          far_(far),
          t_(t),
          capture_(capture),
          tl_(int64_t(g.tail.size())),
          i_(g.prefix),
          k_(int64_t(g.prefix) + 1),
          x_(g.keyX),
          jokerSet_(g.keyJoker),
          found_(g.keyFound) {
        if (g.jokerRight && g.joker == 1) store(0, 1);
        c_ = s[i_];
    }

    // Takes the steps until the attempt ends; returns those taken one by one.
    uint64_t run() {
        uint64_t work = 0;
        while (step()) ++work;
        return work;
    }

    // What the attempt that ended came to.
    AttemptOutcome outcome(TailFinder& tails) {
        AttemptOutcome out;
        out.wake = at_ + 1;
        if (past_ || i_ > kMax || i_ + 1 <= g_.len + x_) {  // a hit needs m > LeftLen + x
            out.wake = missWake(tails);
            return out;
        }
        if (g_.joker > 0) {
            const int64_t size = capture_.runLength + int64_t(capture_.extra.size());
            capture_.count = std::clamp<int64_t>(size - tl_ + 1, 0, size);
        }
        out.taken = i_;
        return out;
    }

  private:
    uint8_t L(int64_t k) const {
        return k >= 1 && k <= int64_t(g_.left.size()) ? uint8_t(g_.left[size_t(k - 1)]) : 0;
    }
    bool isJoker(uint8_t b) const { return ctx_.joker != 0 && b == ctx_.joker; }

    // Keeps the n bytes from index i for the right text's wildcard.
    void store(int64_t i, int64_t n) {
        Capture& c = capture_;
        if (c.extra.empty() && (c.runLength == 0 || c.run + c.runLength == i)) {
            if (c.runLength == 0) c.run = i;
            c.runLength += n;
        } else {
            c.extra.insert(c.extra.end(), s_ + i, s_ + i + n);
        }
    }

    // Whether the attempt has passed the longest one. One of a row whose tail
    // decides goes on past it without taking anything, up to far_, to learn
    // where it would have ended.
    bool overLimit() {
        if (i_ <= limit_) return false;
        if (past_ || !found_ || !g_.tailDecides || far_ <= at_ + uint64_t(i_)) return true;
        past_ = true;
        limit_ = int64_t(far_ - at_) - 1;
        return false;
    }

    // Every byte of the wildcard phase up to a zero byte or the tail's
    // completion is taken in the same way: crosses them at once. False when
    // that passes the limit.
    bool crossWildcardPhase() {
        const int64_t e = std::min({t_.tailDone, t_.zero, kMax + 1});
        if (e <= i_) return true;
        x_ += e - i_;
        if (g_.jokerRight) store(i_, e - i_);
        i_ = e;
        if (overLimit()) return false;
        c_ = s_[i_];
        return true;
    }

    // One step of the byte-wise rules; false when the attempt ends.
    bool step() {
        if (jokerSet_ && !found_ && k_ == g_.joker + 1 && k_ <= ctx_.maxLeft &&
            !crossWildcardPhase())
            return false;
        if (k_ > ctx_.maxLeft) return false;
        const uint8_t Lk = L(k_);
        if (c_ != Lk && !(isJoker(Lk) && k_ > 1) && !jokerSet_) return false;
        if (c_ == 0) return false;
        if (!found_ && i_ >= t_.tailDone) found_ = true;
        if (found_) {
            jokerSet_ = false;
            x_ = x_ - tl_ + 1;
        }
        if (g_.jokerRight && !past_ && (isJoker(Lk) || jokerSet_)) store(i_, 1);
        if (jokerSet_) {
            --k_;
            ++x_;
        }
        if (isJoker(L(k_))) jokerSet_ = true;
        ++i_;
        ++k_;
        if (overLimit()) return false;
        c_ = s_[i_];
        return true;
    }

    // After a miss: the first later start that could hit.
    uint64_t missWake(TailFinder& tails) const {
        if (g_.tailDecides && !found_) return wakeWithoutTail(g_, t_, at_, tails);
        if (!past_) return at_ + 1;
        // The attempt, too long, ended at i (or later, at far); from a later
        // start with the same tail it ends there too, and hits once that is
        // within reach.
        const uint64_t until = std::min(at_ + uint64_t(i_), far_) - uint64_t(kMax);
        return std::max(at_ + 1, std::min(until, t_.tail.start + 1));
    }

    const GeneralRow& g_;
    const GeneralContext& ctx_;
    const uint8_t* s_;
    const uint64_t at_, far_;
    const TailBeforeZero& t_;
    Capture& capture_;
    const int64_t tl_;
    int64_t i_, k_, x_, limit_ = kMax;
    uint8_t c_ = 0;
    bool jokerSet_, found_, past_ = false;
};

// A row with a wildcard and text after it (or before it only): the key, the
// wildcard phase up to the tail, the rest of the row, and on a miss the first
// later start that could hit.
AttemptOutcome attemptWithTail(const GeneralRow& g, size_t slot, const GeneralContext& ctx,
                               const uint8_t* s, uint64_t at, uint64_t far, GeneralMemos& memos,
                               TailFinder& tails, Capture& capture) {
    const TailBeforeZero t = tailBeforeZero(g, slot, s, at, memos, tails);
    StepwiseAttempt attempt(g, ctx, s, at, far, t, capture);
    const uint64_t work = attempt.run();
    AttemptOutcome out = attempt.outcome(tails);
    out.work = work;
    return out;
}

}  // namespace

AttemptOutcome attemptGeneral(const GeneralRow& g, size_t slot, const GeneralContext& ctx,
                              const uint8_t* s, uint64_t at, uint64_t far, GeneralMemos& memos,
                              TailFinder& tails, Capture& capture) {
    capture.run = capture.runLength = capture.count = 0;
    capture.extra.clear();
    if (g.kind == GeneralRow::Kind::OnlyWildcard) return attemptOnlyWildcard(g, at, capture);
    if (g.kind == GeneralRow::Kind::FinalWildcard)
        return attemptFinalWildcard(g, s, at, far, memos, capture);
    return attemptWithTail(g, slot, ctx, s, at, far, memos, tails, capture);
}

}  // namespace qm
