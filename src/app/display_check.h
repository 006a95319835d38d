#pragma once
// Whether the desktop program has somewhere to show its windows, decided before
// Qt starts (Qt aborts when it finds no display).
#include <string>
#include <vector>

#include "platform/environment.h"

namespace qm {

// The one line the desktop program prints, exiting with 2, when it has no
// display and no settings file to run.
inline constexpr const char* kNoDisplayMessage =
    "quillmask: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "without one, run quillmask-cli -if SETTINGS_FILE\n";

// A display is there when $DISPLAY or $WAYLAND_DISPLAY is set and not empty,
// or when a Qt platform is named ($QT_QPA_PLATFORM, or "-platform NAME" among
// args, the arguments after the program's name).
bool hasDisplay(const Environment& env, const std::vector<std::string>& args);

}  // namespace qm
