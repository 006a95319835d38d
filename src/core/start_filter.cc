#include "core/start_filter.h"

#include <vector>

namespace qm {
namespace {

// Above this many covered byte values most bytes pass anyway.
constexpr int kMaxCovered = 160;

}  // namespace

StartFilter::StartFilter(const std::array<bool, 256>& starts) : starts_(starts) {
    for (int a = 0; a < 256; ++a)
        if (starts[size_t(a)])
            for (int b = 0; b < 256; ++b) allow(uint8_t(a), uint8_t(b));
    chooseRanges();
}

StartFilter::StartFilter(const std::vector<std::string_view>& leads) {
    for (const std::string_view lead : leads) {
        if (lead.empty()) continue;
        const uint8_t a = uint8_t(lead[0]);
        starts_[a] = true;
        if (lead.size() >= 2) {
            allow(a, uint8_t(lead[1]));
        } else {
            for (int b = 0; b < 256; ++b) allow(a, uint8_t(b));
        }
    }
    chooseRanges();
}

void StartFilter::chooseRanges() {
    const std::array<bool, 256>& starts = starts_;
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

}  // namespace qm
