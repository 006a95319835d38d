/*
 * Holds a table of environments and arguments against the answer of hasDisplay, which is true for
 * a display variable with a value, a named QT_QPA_PLATFORM or a platform option.
 */
#include "app/display_check.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(DisplayCheck, ADisplayOrANamedPlatform) {
    const struct {
        Environment env;
        std::vector<std::string> args;
        bool want;
    } cases[] = {
        {{}, {}, false},
        {{"DISPLAY=:0"}, {}, true},
        {{"WAYLAND_DISPLAY=wayland-0"}, {}, true},
        {{"QT_QPA_PLATFORM=offscreen"}, {}, true},
        {{"DISPLAY=", "WAYLAND_DISPLAY="}, {}, false},  // set but empty: none to open
        {{"HOME=/root", "XDISPLAY=:0"}, {"-if", "a.dat"}, false},
        {{}, {"-platform", "offscreen"}, true},
        {{}, {"--platform", "vnc"}, true},
        {{}, {"-platformx"}, false},
    };
    for (const auto& c : cases) {
        // The rows have no names, so a failure prints the row's variables and words; for the first
        // row that is an empty text.
        std::string all;
        for (const auto& e : c.env) all += e + " ";
        for (const auto& a : c.args) all += a + " ";
        EXPECT_EQ(hasDisplay(c.env, c.args), c.want) << all;
    }
}

}  // namespace
}  // namespace qm
