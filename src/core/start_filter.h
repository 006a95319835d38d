#pragma once
// Finds the positions at which a row can start, 64 at a time, so that the runs
// in between are skipped. A position is a candidate when its first two bytes
// can begin a row: a row of one byte (or one known only by its first byte)
// allows any byte after it. The first bytes are a 256-entry table; with SSE2 a
// few byte ranges covering them are tested 16 bytes at a time, and only the
// bytes they let through are looked up, with the byte after them, in a table
// of pairs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

class StartFilter {
  public:
    StartFilter() = default;
    // starts[b]: some row may start at byte b, followed by any byte.
    explicit StartFilter(const std::array<bool, 256>& starts);
    // Each a row's leading bytes, as many as a hit needs to find in the input:
    // those of one byte allow any byte after it, the others their first two.
    // Empty texts are left out.
    explicit StartFilter(const std::vector<std::string_view>& leads);

    bool canStart(uint8_t b) const { return starts_[b]; }
    bool canStart(uint8_t a, uint8_t b) const {
        const size_t i = size_t(a) << 8 | b;
        return (pairs_[i / 64] >> (i % 64)) & 1;
    }

    // Bit i set: a row may start at s[i], for i below n (at most 64); exact for
    // canStart(s[i], s[i + 1]). s must be readable for n + 1 bytes.
    uint64_t candidates(const uint8_t* s, size_t n) const {
        uint64_t bits = block(s, n), exact = 0;
        while (bits != 0) {
            const unsigned i = unsigned(__builtin_ctzll(bits));
            bits &= bits - 1;
            exact |= uint64_t(canStart(s[i], s[i + 1])) << i;
        }
        return exact;
    }

    // Bit i set: byte s[i] may start a row, for i below n (at most 64). A set
    // bit may be a false alarm (check canStart); a clear bit never is.
    uint64_t block(const uint8_t* s, size_t n) const {
        if (!any_) return 0;
#if defined(__SSE2__)
        if (n == 64) {
            switch (ranges_) {
                case 1:
                    return vectorBlock<1>(s);
                case 2:
                    return vectorBlock<2>(s);
                case 3:
                    return vectorBlock<3>(s);
                case 4:
                    return vectorBlock<4>(s);
                default:
                    break;
            }
        }
#endif
        uint64_t bits = 0;
        for (size_t i = 0; i < n; ++i) bits |= uint64_t(starts_[s[i]]) << i;
        return bits;
    }

  private:
    static constexpr int kMaxRanges = 4;

#if defined(__SSE2__)
    template <int N>
    uint64_t vectorBlock(const uint8_t* s) const {
        const __m128i zero = _mm_setzero_si128();
        uint64_t bits = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * part));
            __m128i hit = zero;
            for (int r = 0; r < N; ++r) {
                // x - low, saturated down by span, is zero exactly inside the range.
                const __m128i d = _mm_subs_epu8(_mm_sub_epi8(x, _mm_set1_epi8(char(low_[r]))),
                                                _mm_set1_epi8(char(span_[r])));
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(d, zero));
            }
            bits |= uint64_t(unsigned(_mm_movemask_epi8(hit))) << (16 * part);
        }
        return bits;
    }
#endif

    void allow(uint8_t a, uint8_t b) {
        const size_t i = size_t(a) << 8 | b;
        pairs_[i / 64] |= uint64_t(1) << (i % 64);
    }
    void chooseRanges();

    std::array<bool, 256> starts_{};
    std::array<uint64_t, 1024> pairs_{};  // bit a * 256 + b: a row may start with a, b
    int ranges_ = 0;                      // 0: the vector test is not worth it
    uint8_t low_[kMaxRanges]{};
    uint8_t span_[kMaxRanges]{};  // a range is low .. low + span
    bool any_ = false;
};

}  // namespace qm
