#pragma once
// The extension list of the options window: an input box, a drop-down button
// and the list with a check box per entry. The entries are ListOptions::extensions;
// the rest of what the window shows is the OptionsState its holder passes in.
#include <string>
#include <string_view>

namespace qm {

struct Session;
struct OptionsState;

// Virtual key codes and the modifier sum (1 Shift, 2 Ctrl, 4 Alt) the key
// handlers compare; Shift is compared for equality, so Ctrl+Shift+Enter is not Ctrl+Enter.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyDelete = 46;
inline constexpr int kShiftCtrl = 2;
inline constexpr int kShiftAlt = 4;

inline constexpr const char* kIncorrectInputFormat = "Incorrect input format ! ";
inline constexpr const char* kExtensieTooltip = "add: CTRL + <enter>  ;  delete:  CTRL + <delete>";

// "txt" -> ".txt", ".txt" -> ".txt", "report.TXT" -> ".TXT", "" -> ".". A text
// with a second "." after the first character gets the message box
// "Incorrect input format ! " and the result "". Case and blanks are kept.
std::string FormatExtensie(Session& s, std::string_view StringIn);

enum class ExtensionControl { InputBox, List, Button };

// Adds FormatExtensie of the input box's text at the end of the list: marked
// when the command came from the input box, unmarked from the list or the
// button. An empty result or a text already in the list (case included) adds
// nothing. The input box is emptied in every case.
void addExtension(Session& s, OptionsState& o, ExtensionControl from);

// Removes the current entry; afterwards there is none. Without one, nothing.
void removeCurrentExtension(Session& s, OptionsState& o);

// Marks the entry just above each marked entry; entries marked by the pass are
// not looked at again, so every run of marks grows by one entry upward.
void markUpward(Session& s);

// N_Extension_Total, N_Extension_Selected and the main window's lblExtensions
// (the marked texts joined without a separator) from the list as it stands.
void recountExtensions(Session& s);

// ListBoxCount = the number of entries (at most 32767).
void updateListBoxCount(Session& s, OptionsState& o);

// Key handlers. The input box: Alt+Down shows or hides the list, Esc hides it,
// Up marks upward, Ctrl+Enter adds (marked), Ctrl+Delete removes the current
// entry; then ListBoxCount and, with entries, the heading lblExtensies becomes
// the last entry's text and CR LF. Start-up sends it key code 1 to run that tail.
void txtExtensie_KeyDown(Session& s, OptionsState& o, int KeyCode, int Shift);
// The list: Ctrl+Enter adds (unmarked), Ctrl+Delete removes; then ListBoxCount.
void lstExtensie_KeyDown(Session& s, OptionsState& o, int KeyCode, int Shift);
// The drop-down button: Alt+Down shows or hides the list, Ctrl+Enter adds
// (unmarked), Ctrl+Delete removes; then ListBoxCount.
void cmdListExtensie_Down_KeyDown(Session& s, OptionsState& o, int KeyCode, int Shift);

// Shows or hides the list; the window then puts the focus into the input box.
void cmdListExtensie_Down_Click(OptionsState& o);
// A click into the input box (or on the main window's background): hides the list.
void txtExtensie_Click(OptionsState& o);
void txtExtensie_GotFocus(OptionsState& o);
void txtExtensie_LostFocus(OptionsState& o);
// The focus leaves the list: the recount. The focus always moves on.
void lstExtensie_Validate(Session& s);

}  // namespace qm
