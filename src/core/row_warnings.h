#pragma once
// What is wrong with rows of a compiled replacement list, found without
// running it: rows that can never hit because an earlier row takes their
// place, and rows that find nothing but would write something.
#include <cstdint>
#include <vector>

#include "core/replacement_table.h"

namespace qm {

enum class RowWarningKind {
    Shadowed,   // an earlier literal row's left text is a prefix of this one's
    Duplicate,  // the same left text as an earlier row
    EmptyLeft,  // no left text, but a right text
};

struct RowWarning {
    int64_t row = 0;  // 1-based
    RowWarningKind kind = RowWarningKind::Shadowed;
    int64_t by = 0;  // 1-based: the row that causes it; 0 for EmptyLeft
    bool operator==(const RowWarning&) const = default;
};

// The warnings of the table's rows, in row order, at most one per row:
// - Duplicate: a non-empty left text (its bytes) that an earlier row has; by
//   is the first row with it. It wins over Shadowed.
// - Shadowed: an earlier literal row's left bytes are a proper prefix of this
//   row's; for a wildcard row, a prefix of (or equal to) its bytes before the
//   wildcard. by is the first such row. A wildcard row is one whose left bytes
//   hold the wildcard; a literal one (the matcher's: no wildcard, no tail, no
//   zero byte, not longer than an attempt) is the only kind that shadows.
// - EmptyLeft: an empty left text with a non-empty right text (a wholly empty
//   row, as the editor's last one, is none).
// wildcard is the wildcard's code (0: none). Sorting, not pairs: n log n.
std::vector<RowWarning> findRowWarnings(const ReplacementTable& table, uint8_t wildcard);

}  // namespace qm
