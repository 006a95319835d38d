#pragma once
// The leak check (--verify after a run, --verify-only on a target as it
// stands): every file under the target is searched for every row's left text
// in the forms of formats/leak_forms.h, in one pass a file, and every file the
// run was to make must be there. Each finding goes to the run report, to the
// view's notice ("LEAK path: row N at byte O (form)", no left text) and, with
// logging on, to the log. Links and special files in the target are not
// followed; the run report, where it lies in the target, is not searched.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/replacement_table.h"
#include "formats/leak_search.h"

namespace qm {

struct Run;

// The searcher for the table's rows.
std::shared_ptr<const LeakSearcher> leakSearcherFor(const ReplacementTable& table, uint8_t joker);

// Files of the source that a run makes in the target, relative to the source:
// plain files the admission rules do not leave out, outside the folders the
// walk leaves alone and outside the target. For a check without a run.
std::set<std::string> filesARunMakes(Run& r);

// Checks the target; expected: the files (relative to it) that must be there.
// Returns the number of findings, missing files included; r.N_Leaks too.
uint64_t checkTarget(Run& r, const LeakSearcher& searcher, const std::set<std::string>& expected);

}  // namespace qm
