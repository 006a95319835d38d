#pragma once
// The replacement editor's values, held by its logic: the rows as edited, the
// table compiled from them at OK, and the list file they came from.
#include <string>

#include "core/replacement_table.h"

namespace qm {

struct EditorState {
    ReplacementRows rows{ReplacementRow{}};  // at least one
    ReplacementTable table;
    std::string SubstitutieFile;
};

}  // namespace qm
