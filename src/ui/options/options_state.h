#pragma once
// What the options window shows, without the toolkit: the window's logic
// changes these values and the window draws them. Held by whoever holds the
// session (the program's main, a test). The extension list itself is in
// ListOptions, the logging switch in MainWindowState.
#include <cstdint>
#include <string>

namespace qm {

struct OptionsState {
    std::string txtExtensie;  // the input box
    std::string txtExtensieTooltip;
    int ListIndex = -1;                         // the current entry of lstExtensie; -1: none
    bool listVisible = false;                   // lstExtensie dropped down
    int16_t ListBoxCount = 0;                   // entries in the list, as of the last key or read
    std::string lblExtensies = "extensions :";  // the heading label
    std::string txtSeparator;
    std::string txtJoker;
    std::string chkLoggenTooltip;
};

}  // namespace qm
