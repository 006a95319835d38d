/*
 * Turns hits per row into the sparse form a file line uses, and sums that form over the run in two
 * vectors that share one index, the row less 1.
 */
#include "run/row_totals.h"

#include <limits>

namespace qm {
namespace {

// The test subtracts because a + b could wrap before being compared: at the maximum with b = 1, a
// exceeds maximum - 1 and the maximum is returned.
uint64_t plus(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

}  // namespace

RowHits rowHitsOf(const std::vector<uint64_t>& hitsPerRow) {
    RowHits out;
    for (size_t r = 0; r < hitsPerRow.size(); ++r)
        if (hitsPerRow[r] != 0) out.emplace_back(uint64_t(r) + 1, hitsPerRow[r]);
    return out;
}

uint64_t totalHits(const RowHits& rows) {
    uint64_t sum = 0;
    for (const auto& [row, hits] : rows) sum = plus(sum, hits);
    return sum;
}

void RowTotals::add(const RowHits& fileRows) {
    // Only the rows that hit: a file costs its hits, not the list's length.
    for (const auto& [row, hits] : fileRows) {
        // Row 0 would wrap to a huge index in row - 1.
        if (row == 0 || row > hits_.size() || hits == 0) continue;
        hits_[row - 1] = plus(hits_[row - 1], hits);
        files_[row - 1] = plus(files_[row - 1], 1);
    }
}

std::vector<RowRecord> RowTotals::records() const {
    std::vector<RowRecord> out;
    out.reserve(hits_.size());
    for (size_t r = 0; r < hits_.size(); ++r) out.push_back({uint64_t(r) + 1, hits_[r], files_[r]});
    return out;
}

}  // namespace qm
