/*
 * Compiles the edited rows before the editor, if one is attached, is told to hide.
 */
#include "ui/replacements/editor_commands.h"

#include "core/replacement_table.h"
#include "ui/replacements/editor_view.h"
#include "ui/session.h"

namespace qm {

void cmdOK_Click(Session& s) {
    ApplyRows(s.editor.table, s.editor.rows, s.lists.gJoker);
    if (s.io.editor) s.io.editor->hideEditorShowMain();
}

}  // namespace qm
