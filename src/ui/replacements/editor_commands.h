#pragma once
// Commands of the replacement list editor that need no window.
namespace qm {

struct Session;

// OK: the wildcard flags of both texts of every row, in rising order, then the
// replacement table from all rows (the last one too, also when empty), built
// with gJoker; then the editor hides and the main window shows.
void cmdOK_Click(Session& s);

}  // namespace qm
