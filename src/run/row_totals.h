#pragma once
// Hits per row of the list over a run: from each file's hits per row, the
// file's "rows" object and, at the end, one "row" record per row of the list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "run/report_records.h"

namespace qm {

// A file's hits per row (indexed by the 0-based row) as the rows that hit,
// 1-based, in rising order.
RowHits rowHitsOf(const std::vector<uint64_t>& hitsPerRow);

// The sum of a file's hits (at the largest count, the sum stops there).
uint64_t totalHits(const RowHits& rows);

class RowTotals {
  public:
    explicit RowTotals(size_t rows) : hits_(rows, 0), files_(rows, 0) {}

    // One file's hits; a row of 0 hits does not count the file for it. Rows
    // past the list (or row 0) are left out. Sums stop at the largest count.
    void add(const RowHits& fileRows);
    void add(const std::vector<uint64_t>& hitsPerRow) { add(rowHitsOf(hitsPerRow)); }

    size_t rows() const { return hits_.size(); }
    // The records of every row in order, rows without a hit included.
    std::vector<RowRecord> records() const;

  private:
    std::vector<uint64_t> hits_, files_;
};

}  // namespace qm
