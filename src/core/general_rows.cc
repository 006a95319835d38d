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

bool makeGeneralRow(const ReplacementTable& table, uint32_t row, uint8_t joker, GeneralRow& g) {
    const int64_t r = row;
    g = GeneralRow{};
    g.row = row;
    g.len = table.LeftLen[size_t(r)];
    if (g.len <= 0 || table.leftByte(1, r) == 0) return false;
    // All of the row's bytes, as the dense view reads them (zeros up to LeftLen).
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
    // The key: up to the wildcard every byte is compared strictly, so a hit
    // must find each one, except that once the text taken holds the tail the
    // surplus falls with every step and a shorter attempt can hit; the key
    // ends where an attempt that broke off would already hit. Run the steps on
    // the text itself to find that point and the state there.
    g.kind = GeneralRow::Kind::Stepwise;
    const int64_t strictEnd = g.joker == 1 ? 1 : g.joker > 0 ? g.joker - 1 : g.len;
    const int64_t tl = int64_t(g.tail.size());
    int64_t tailEnd = kNever;  // the step at which the key's bytes first hold the tail
    if (tl > 0) {
        const size_t at = std::string_view(g.left).substr(0, size_t(strictEnd)).find(g.tail);
        if (at != std::string_view::npos) tailEnd = int64_t(at) + tl - 1;
    }
    int64_t x = 0, d = 0;
    bool found = false;
    for (; d < strictEnd; ++d) {
        if (d + 1 > g.len + x) break;              // breaking off here would hit
        if (d + 1 > table.MaxLeft) return false;   // every attempt ends here, short
        if (g.left[size_t(d)] == 0) return false;  // and here
        if (!found && d >= tailEnd) found = true;
        if (found) x -= tl - 1;
    }
    if (d > kMax) return false;
    g.prefix = uint32_t(std::max<int64_t>(d, 1));
    g.keyX = x;
    g.keyFound = found;
    g.keyJoker = g.joker == 1;  // the wildcard first: itself, then the phase
    if (found && g.len + 2 <= kMax) {
        // Once the text taken holds the tail, breaking off hits as soon as the
        // surplus has fallen far enough; when the steps up to there take any
        // byte (the wildcard and the one after it), a hit needs no more than
        // that many bytes after the key that are not zero.
        auto L = [&](int64_t k) -> uint8_t {
            return k >= 1 && k <= int64_t(g.left.size()) ? uint8_t(g.left[size_t(k - 1)]) : 0;
        };
        auto isJoker = [joker](uint8_t b) { return joker != 0 && b == joker; };
        bool jokerSet = g.keyJoker;
        for (int64_t i = d, k = d + 1, y = x;; ++i, ++k) {
            if (i + 1 > g.len + y) {
                g.afterKey = int32_t(i - d);
                break;
            }
            if (k > table.MaxLeft) return false;                // every attempt ends here, short
            if (!(isJoker(L(k)) && k > 1) && !jokerSet) break;  // a byte to compare: not known
            jokerSet = isJoker(L(k));
            y -= tl - 1;
        }
    }
    if (!found && d == strictEnd && g.joker >= 1) {
        // Past the key the wildcard phase runs until the text taken holds the
        // tail; one that never can (empty, or with a zero byte, which ends the
        // attempt first) never ends it in time.
        if (tl == 0 || g.tail.find('\0') != std::string::npos) return false;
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

// A row with a wildcard and text after it (or before it only): the key, the
// wildcard phase up to the tail, the rest of the row, and on a miss the first
// later start that could hit.
AttemptOutcome attemptWithTail(const GeneralRow& g, size_t slot, const GeneralContext& ctx,
                               const uint8_t* s, uint64_t at, uint64_t far, GeneralMemos& memos,
                               TailFinder& tails, Capture& capture) {
    const bool jr = g.jokerRight;
    AttemptOutcome out;
    out.wake = at + 1;

    const TailBeforeZero t = tailBeforeZero(g, slot, s, at, memos, tails);
    const int64_t zero = t.zero, tailDone = t.tailDone, tl = int64_t(g.tail.size());

    const uint8_t G = ctx.joker;
    const int64_t w = g.joker, leftSize = int64_t(g.left.size());
    auto L = [&](int64_t k) -> uint8_t {
        return k >= 1 && k <= leftSize ? uint8_t(g.left[size_t(k - 1)]) : 0;
    };
    auto isJoker = [G](uint8_t b) { return G != 0 && b == G; };
    auto store = [&](int64_t i, int64_t n) {
        if (capture.extra.empty() &&
            (capture.runLength == 0 || capture.run + capture.runLength == i)) {
            if (capture.runLength == 0) capture.run = i;
            capture.runLength += n;
        } else {
            capture.extra.insert(capture.extra.end(), s + i, s + i + n);
        }
    };

    // From the end of the key on (i: index of c, that is m - 1). limit is the
    // longest attempt; an attempt of a row whose tail decides that ran past it
    // goes on without taking anything, up to `far`, to learn where it would
    // have ended.
    int64_t i = g.prefix, k = int64_t(g.prefix) + 1, x = g.keyX, limit = kMax;
    bool jokerSet = g.keyJoker, found = g.keyFound, past = false;
    if (jr && w == 1) store(0, 1);
    uint8_t c = s[i];
    auto overLimit = [&] {
        if (i <= limit) return false;
        if (past || !found || !g.tailDecides || far <= at + uint64_t(i)) return true;
        past = true;
        limit = int64_t(far - at) - 1;
        return false;
    };
    for (;; ++out.work) {
        if (jokerSet && !found && k == w + 1 && k <= ctx.maxLeft) {
            // Wildcard phase: every byte up to a zero byte or the tail's completion
            // is taken in the same way; cross them at once.
            const int64_t e = std::min({tailDone, zero, kMax + 1});
            if (e > i) {
                x += e - i;
                if (jr) store(i, e - i);
                i = e;
                if (overLimit()) break;
                c = s[i];
            }
        }
        if (k > ctx.maxLeft) break;
        const uint8_t Lk = L(k);
        if (c != Lk && !(isJoker(Lk) && k > 1) && !jokerSet) break;
        if (c == 0) break;
        if (!found && i >= tailDone) found = true;
        if (found) {
            jokerSet = false;
            x = x - tl + 1;
        }
        if (jr && !past && (isJoker(Lk) || jokerSet)) store(i, 1);
        if (jokerSet) {
            --k;
            ++x;
        }
        if (isJoker(L(k))) jokerSet = true;
        ++i;
        ++k;
        if (overLimit()) break;
        c = s[i];
    }
    if (past || i > kMax || i + 1 <= g.len + x) {  // a hit needs m > LeftLen + x
        if (g.tailDecides && !found) {
            out.wake = wakeWithoutTail(g, t, at, tails);
        } else if (past) {
            // The attempt, too long, ended at i (or later, at `far`); from a later
            // start with the same tail it ends there too, and hits once that is
            // within reach.
            const uint64_t until = std::min(at + uint64_t(i), far) - uint64_t(kMax);
            out.wake = std::max(at + 1, std::min(until, t.tail.start + 1));
        }
        return out;
    }
    if (w > 0) {
        const int64_t size = capture.runLength + int64_t(capture.extra.size());
        capture.count = std::clamp<int64_t>(size - tl + 1, 0, size);
    }
    out.taken = i;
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
