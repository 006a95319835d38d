#pragma once
// The options window's own commands: its activation, its OK, the logging check
// box, and the button that tells where Init.dat lies. The window shows
// the OptionsState and the session's values; these functions change them.
#include <string>

namespace qm {

struct Session;
struct OptionsState;

inline constexpr const char* kLoggingDisabled = "Logging disabled";
inline constexpr const char* kBadWildcard =
    "The wildcard must be one character from the ASCII range (not a line break).";
inline constexpr const char* kBadSeparator = "The separator must not contain a line break.";

// Each activation, the first showing included: txtSeparator = gSeparator,
// txtJoker = the wildcard (empty for gJoker 0, which is no wildcard), the recount of the extension
// list, and the heading "extensions <selected>(<total>)". The window then puts
// the focus into the input box.
void Form_Activate(Session& s, OptionsState& o);

// OK: gSeparator = the separator box's whole text ("|" when empty); gJoker = the
// first character of the wildcard box (0 when empty). A wildcard that is not one
// byte from 1 to 127 other than CR and LF, or a separator holding a line break,
// is refused with a message box and changes nothing: the result is false and the
// window stays open. True: the window hides.
bool cmdToepassen_Click(Session& s, OptionsState& o);

// The logging box was clicked or set: its tooltip becomes the log file's path
// when it is checked, else "Logging disabled".
void chkLoggen_Click(Session& s, OptionsState& o);

// "(Required) location Init.dat file: " CR LF CR LF and the folder that holds
// the settings file, the data folder.
std::string settingsLocationMessage(const Session& s);

// The picture button: shows that message (information icon, OK), then returns
// the settings file's path for the window to open, or "" when there is no such file.
std::string imOptionsToFolder_Click(Session& s);

}  // namespace qm
