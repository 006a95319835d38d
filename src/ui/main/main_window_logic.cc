/*
 * Sends the session's stored control state to the view.
 */
#include "ui/main/main_window_logic.h"

#include "ui/session.h"

namespace qm {

void showControls(Session& s) {
    s.view().showControls(s.main.controls);
}

}  // namespace qm
