#pragma once
// The replacement editor's values, held by its logic: the rows as edited, the
// table compiled from them at OK, and the list file they came from.
#include <string>

#include <vector>

#include "core/replacement_table.h"
#include "run/report_records.h"

namespace qm {

struct EditorState {
    ReplacementRows rows{ReplacementRow{}};  // at least one
    ReplacementTable table;
    std::string SubstitutieFile;
    // The list file's lines that its reader could not take as rows, for the
    // run report.
    std::vector<RowWarningRecord> lineWarnings;
};

}  // namespace qm
