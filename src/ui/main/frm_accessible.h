#pragma once
// Accessible roles for our own top-level windows: the main window is a window
// and the options window a dialog (plain QWidgets would say "client").
namespace qm::ui {

// Installs the factory once; every window calls it before it is shown.
void installAccessibleRoles();

}  // namespace qm::ui
