/*
 * Passes the session's control states to its view as one whole.
 */
#include "run/main_window_logic.h"

#include "run/session.h"

namespace qm {

void showControls(Session& s) {
    s.view().showControls(s.controls);
}

}  // namespace qm
