#include "app/display_check.h"

namespace qm {

bool hasDisplay(const Environment& env, const std::vector<std::string>& args) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        auto value = lookup(env, name);
        if (value && !value->empty()) return true;
    }
    // Qt takes its own options with one hyphen or two.
    for (const std::string& a : args)
        if (a == "-platform" || a == "--platform") return true;
    return false;
}

}  // namespace qm
