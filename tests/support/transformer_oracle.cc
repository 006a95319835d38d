/*
 * Works through the input one position at a time and tries the table's rows in order. The first
 * row that hits writes its right text and moves the position past the bytes it took; where none
 * hits, the byte is copied. Positions in the input, in a row's text and in the look-ahead count
 * from 1, row numbers from 0. Each attempt returns its result by value and leaves no state behind
 * for the next.
 */
#include "support/transformer_oracle.h"

#include <algorithm>
#include <vector>

namespace qm::testing {
namespace {

struct Attempt {
    bool hit = false;
    int64_t m = 1;                 // look-ahead step; m - 1 bytes are taken on a hit
    std::vector<uint8_t> written;  // what the right text's wildcard writes
};

class Oracle {
  public:
    Oracle(const ReplacementTable& t, uint8_t joker, std::string_view in)
        : t_(t), G_(joker), in_(in) {}

    OracleResult run() {
        OracleResult res;
        res.rowHits.assign(size_t(std::max(t_.N_Replacements, 0)), 0);
        int64_t R = 0;
        for (;;) {
            R = R + 1;
            if (R > int64_t(in_.size())) break;  // the read lay past the end
            const uint8_t B = byteAt(R);
            bool hit = false;
            for (int64_t r = 0; r < t_.N_Replacements; ++r) {
                Attempt a = attempt(r, R, B);
                if (!a.hit) continue;
                ++res.hits;
                ++res.rowHits[size_t(r)];
                const size_t from = res.output.size();
                for (int64_t q = 1; q <= t_.RightLen[size_t(r)]; ++q) {
                    const uint8_t rb = t_.rightByte(q, r);
                    if (isJoker(rb))
                        res.output.append(a.written.begin(), a.written.end());
                    else
                        res.output.push_back(char(rb));
                }
                res.replacements.push_back(
                    {uint64_t(R - 1), uint64_t(a.m - 1), int32_t(r), res.output.substr(from)});
                // The loop adds 1 again, so R lands just after the m - 1 bytes taken: a hit of 2
                // bytes at R = 1 has m = 3 and leaves R at 2, and the next pass reads position 3.
                R = R + a.m - 2;
                hit = true;
                break;
            }
            if (!hit) res.output.push_back(char(B));
        }
        return res;
    }

  private:
    uint8_t byteAt(int64_t pos) const {
        return pos >= 1 && pos <= int64_t(in_.size()) ? uint8_t(in_[size_t(pos - 1)]) : 0;
    }
    bool isJoker(uint8_t b) const { return G_ != 0 && b == G_; }
    uint8_t L(int64_t k, int64_t r) const { return t_.leftByte(k, r); }

    // The position of the first wildcard in row r's left text, 0 when none.
    int64_t firstJoker(int64_t r) const {
        for (int64_t k = 1; k <= t_.LeftLen[size_t(r)]; ++k)
            if (isJoker(L(k, r))) return k;
        return 0;
    }

    Attempt attempt(int64_t r, int64_t R, uint8_t B) const {
        Attempt a;
        const int64_t len = t_.LeftLen[size_t(r)];
        if (len == 0) return a;  // an empty left text never matches
        const int64_t w = firstJoker(r);
        const bool JR = t_.jokerRight(r);

        if (w == 1 && len == 1) {  // the wildcard alone matches only itself
            a.hit = B == G_;
            a.m = 2;
            if (JR) a.written = {B};
            return a;
        }
        if (w >= 2 && w == len) {  // a final wildcard takes the rest of the line
            for (int64_t k = 1; k < w; ++k) {
                const uint8_t c = byteAt(R + k - 1);
                if (R + k - 1 > int64_t(in_.size()) || c == 0 || c != L(k, r)) return a;
            }
            int64_t n = 0;
            for (;; ++n) {
                const int64_t pos = R + w - 1 + n;
                if (pos > int64_t(in_.size())) break;
                const uint8_t c = byteAt(pos);
                if (c == 0 || c == '\r' || c == '\n') break;
            }
            // The wildcard needs at least one byte, and the literal bytes before it count towards
            // kMaxAttemptBytes.
            if (n == 0 || w - 1 + n > kMaxAttemptBytes) return a;
            a.hit = true;
            a.m = w + n;
            // The wildcard's position R + w - 1 counts from 1, hence the index R + w - 2: "ab*" at
            // R = 1 writes from index 2.
            if (JR) a.written.assign(in_.begin() + (R + w - 2), in_.begin() + (R + w - 2 + n));
            return a;
        }

        const std::string& T = t_.LeftTail[size_t(r)];
        uint8_t c = B;
        int64_t k = 1, m = 1, x = 0;
        bool jokerSet = false;
        std::string matchText;
        std::vector<uint8_t> buffer;
        for (;;) {
            if (k > t_.MaxLeft) {
                jokerSet = false;
                break;
            }
            // In first place a wildcard matches only its own byte; further on it accepts any byte,
            // and jokerSet lets more follow.
            if (c != L(k, r) && !(isJoker(L(k, r)) && k > 1) && !jokerSet) break;
            matchText.push_back(char(c));
            if (c == 0) {
                jokerSet = false;
                break;
            }
            if (!T.empty() && matchText.find(T) != std::string::npos) {
                jokerSet = false;
                x = x - int64_t(T.size()) + 1;
            }
            if (JR && (isJoker(L(k, r)) || jokerSet)) buffer.push_back(c);
            if (jokerSet) {
                // Takes back the step k makes below, so the row stays in place while x counts the
                // extra input bytes.
                k = k - 1;
                x = x + 1;
            }
            if (isJoker(L(k, r))) jokerSet = true;
            c = byteAt(R + m);
            m = m + 1;
            k = k + 1;
            if (m - 1 > kMaxAttemptBytes) return a;
        }
        // For "a*b" with tail "b" on "axxb", x ends at 1 and m at 5, and 5 > 3 + 1 is a hit; on
        // "axx" m stops at 4, a miss.
        a.hit = m > len + x;
        a.m = m;
        if (a.hit && w > 0) {
            // Entries 0 to j - (length of the tail).
            const int64_t last = int64_t(buffer.size()) - int64_t(T.size());
            // The tail's bytes but the last reach the buffer before the tail is recognised. For
            // "a*bc" with tail "bc" on "axxbc" it holds x, x, b, so last is 1 and "xx" is written.
            for (int64_t i = 0; i <= last && i < int64_t(buffer.size()); ++i)
                a.written.push_back(buffer[size_t(i)]);
        }
        return a;
    }

    const ReplacementTable& t_;
    const uint8_t G_;
    const std::string_view in_;
};

}  // namespace

OracleResult oracleTransform(const ReplacementTable& table, uint8_t joker, std::string_view input) {
    return Oracle(table, joker, input).run();
}

}  // namespace qm::testing
