#include "core/general_rows.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qm {
namespace {

constexpr int64_t kMax = kMaxAttemptBytes;
constexpr int64_t kNever = INT64_MAX / 4;

// The first match in [a, b) (or b), reusing what memo knows about the input and
// remembering what this search learns. find(x, y) searches [x, y) the same way.
template <class Find>
uint64_t remembered(SearchMemo& memo, uint64_t a, uint64_t b, Find find) {
    uint64_t start = a, keepFrom = a;
    if (memo.from <= a && a <= memo.pos) {
        if (memo.found || memo.pos >= b) return std::min(memo.pos, b);
        start = memo.pos;
        keepFrom = memo.from;
    }
    const uint64_t hit = find(start, b);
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
        g.prefix = uint32_t(g.joker - 1);
        return true;
    }
    // Before the first wildcard every byte must equal the text, unless the tail
    // already lies inside that stretch: from its end on the surplus can go
    // negative and a shorter match can hit.
    g.kind = GeneralRow::Kind::Stepwise;
    int64_t prefix = g.joker > 0 ? g.joker - 1 : g.len;
    if (!g.tail.empty()) {
        const size_t at = std::string_view(g.left).substr(0, size_t(prefix)).find(g.tail);
        if (at != std::string_view::npos) prefix = int64_t(at + g.tail.size());
    }
    prefix = std::max<int64_t>(prefix, 1);
    if (prefix > kMax) return false;
    g.prefix = uint32_t(prefix);
    return true;
}

int64_t attemptGeneral(const GeneralRow& g, size_t slot, const GeneralContext& ctx,
                       const uint8_t* s, uint64_t at, GeneralMemos& memos, Capture& capture) {
    capture.run = capture.runLength = capture.count = 0;
    capture.extra.clear();
    const bool jr = g.jokerRight;

    if (g.kind == GeneralRow::Kind::OnlyWildcard) {
        if (s[0] != ctx.joker) return 0;
        if (jr) capture.runLength = capture.count = 1;
        return 1;
    }

    if (g.kind == GeneralRow::Kind::FinalWildcard) {
        const int64_t w = g.joker;
        for (int64_t k = 0; k < w - 1; ++k)
            if (s[k] == 0 || s[k] != uint8_t(g.left[size_t(k)])) return 0;
        const uint64_t a = at + uint64_t(w - 1), b = at + uint64_t(kMax + 1);
        const uint64_t end = remembered(memos.lineEnd, a, b, [&](uint64_t x, uint64_t y) {
            for (; x < y; ++x) {
                const uint8_t c = s[x - at];
                if (c == 0 || c == '\r' || c == '\n') break;
            }
            return x;
        });
        const int64_t n = int64_t(end - a);
        if (n == 0 || w - 1 + n > kMax) return 0;
        if (jr) {
            capture.run = w - 1;
            capture.runLength = capture.count = n;
        }
        return w - 1 + n;
    }

    // A zero byte ends the attempt, so only a tail before the first one counts.
    auto findZero = [&](uint64_t from, uint64_t to) {
        const void* p = std::memchr(s + (from - at), 0, size_t(to - from));
        return p == nullptr ? to : at + uint64_t(static_cast<const uint8_t*>(p) - s);
    };
    const int64_t zero =
        int64_t(remembered(memos.zero, at, at + uint64_t(kMax + 1), findZero) - at);

    // The byte index (from s) at which the text taken first contains the tail.
    const int64_t tl = int64_t(g.tail.size());
    int64_t tailDone = kNever;
    if (tl > 0 && tl <= zero) {
        const uint64_t b =
            at + uint64_t(zero - tl + 1);  // starts of tails that end before the zero
        const uint64_t start = remembered(memos.tail[slot], at, b, [&](uint64_t x, uint64_t y) {
            const std::string_view hay(reinterpret_cast<const char*>(s + (x - at)),
                                       size_t(y - x) + size_t(tl) - 1);
            const size_t f = hay.find(g.tail);
            return f == std::string_view::npos ? y : x + f;
        });
        if (start < b) tailDone = int64_t(start - at) + tl - 1;
    }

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

    int64_t i = 0, k = 1, x = 0;  // i: index of c, that is m - 1
    bool jokerSet = false, found = false;
    uint8_t c = s[0];
    for (;;) {
        if (jokerSet && !found && k == w + 1 && k <= ctx.maxLeft) {
            // Wildcard phase: every byte up to a zero byte or the tail's completion
            // is taken in the same way; cross them at once.
            const int64_t e = std::min({tailDone, zero, kMax + 1});
            if (e > i) {
                x += e - i;
                if (jr) store(i, e - i);
                i = e;
                if (i > kMax) return 0;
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
        if (jr && (isJoker(Lk) || jokerSet)) store(i, 1);
        if (jokerSet) {
            --k;
            ++x;
        }
        if (isJoker(L(k))) jokerSet = true;
        ++i;
        ++k;
        if (i > kMax) return 0;
        c = s[i];
    }
    if (i + 1 <= g.len + x) return 0;  // a hit needs m > LeftLen + x
    if (w > 0) {
        const int64_t size = capture.runLength + int64_t(capture.extra.size());
        capture.count = std::clamp<int64_t>(size - tl + 1, 0, size);
    }
    return i;
}

}  // namespace qm
