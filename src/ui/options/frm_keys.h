#pragma once
// A Qt key press as the options logic compares it: the virtual key code and
// the modifier sum (1 Shift, 2 Ctrl, 4 Alt).
class QKeyEvent;

namespace qm::ui {

struct VirtualKey {
    int KeyCode = 0;  // 0: a key without a code of its own
    int Shift = 0;
};

VirtualKey virtualKey(const QKeyEvent& e);

}  // namespace qm::ui
