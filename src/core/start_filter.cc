#include "core/start_filter.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {
namespace {

// Above this many covered byte values most bytes pass anyway.
constexpr int kMaxCovered = 160;

}  // namespace

StartFilter::StartFilter(const std::array<bool, 256>& starts) : starts_(starts) {
    struct Range {
        int lo, hi;
    };
    std::vector<Range> ranges;
    for (int b = 0; b < 256; ++b) {
        if (!starts[b]) continue;
        any_ = true;
        if (!ranges.empty() && ranges.back().hi == b - 1)
            ranges.back().hi = b;
        else
            ranges.push_back({b, b});
    }
    // Merge the ranges with the smallest gaps until few are left: a superset is
    // fine, since every candidate is checked against the exact table.
    while (ranges.size() > size_t(kMaxRanges)) {
        size_t best = 0;
        for (size_t i = 1; i + 1 < ranges.size(); ++i)
            if (ranges[i + 1].lo - ranges[i].hi < ranges[best + 1].lo - ranges[best].hi) best = i;
        ranges[best].hi = ranges[best + 1].hi;
        ranges.erase(ranges.begin() + long(best) + 1);
    }
    int covered = 0;
    for (const Range& r : ranges) covered += r.hi - r.lo + 1;
    if (covered > kMaxCovered) return;
    ranges_ = int(ranges.size());
    for (int i = 0; i < ranges_; ++i) {
        low_[i] = uint8_t(ranges[size_t(i)].lo);
        span_[i] = uint8_t(ranges[size_t(i)].hi - ranges[size_t(i)].lo);
    }
}

size_t StartFilter::next(const uint8_t* s, size_t from, size_t to) const {
    if (!any_) return to;
    size_t i = from;
#if defined(__SSE2__)
    if (ranges_ > 0) {
        __m128i low[kMaxRanges], span[kMaxRanges];
        for (int r = 0; r < ranges_; ++r) {
            low[r] = _mm_set1_epi8(char(low_[r]));
            span[r] = _mm_set1_epi8(char(span_[r]));
        }
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= to; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i hit = zero;
            for (int r = 0; r < ranges_; ++r) {
                // x - low, saturated down by span, is zero exactly inside the range.
                const __m128i d = _mm_subs_epu8(_mm_sub_epi8(x, low[r]), span[r]);
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(d, zero));
            }
            unsigned mask = unsigned(_mm_movemask_epi8(hit));
            while (mask != 0) {
                const size_t at = i + size_t(__builtin_ctz(mask));
                if (starts_[s[at]]) return at;
                mask &= mask - 1;
            }
        }
    }
#endif
    for (; i < to; ++i)
        if (starts_[s[i]]) return i;
    return to;
}

}  // namespace qm
