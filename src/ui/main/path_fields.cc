/*
 * Stores a changed path, shows it in the view and disables Go.
 */
#include "ui/main/path_fields.h"

#include "ui/main/main_window_logic.h"
#include "ui/session.h"

namespace qm {

void setPathField(Session& s, Field field, const std::string& text) {
    std::string& current = field == Field::Source ? s.main.sourcePath : s.main.targetPath;
    // Setting the same text again returns here, so Go keeps its state.
    if (current == text) return;
    current = text;
    s.view().showPathField(field, text);
    s.main.controls.goEnabled = false;
    s.main.controls.goCaption = kGoChanged;
    showControls(s);
}

}  // namespace qm
