#pragma once
// Finds the bytes at which a row can start, 64 at a time, so that the runs in
// between are skipped. The exact set is a 256-entry table; with SSE2 a few byte
// ranges covering the set are tested 16 bytes at a time, and only the
// candidates they let through are looked up.
#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

class StartFilter {
  public:
    StartFilter() = default;
    // starts[b]: some row may start at byte b.
    explicit StartFilter(const std::array<bool, 256>& starts);

    bool canStart(uint8_t b) const { return starts_[b]; }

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

    std::array<bool, 256> starts_{};
    int ranges_ = 0;  // 0: the vector test is not worth it
    uint8_t low_[kMaxRanges]{};
    uint8_t span_[kMaxRanges]{};  // a range is low .. low + span
    bool any_ = false;
};

}  // namespace qm
