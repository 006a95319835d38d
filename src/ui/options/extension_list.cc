/*
 * Turns typed text into list entries and keeps the list's index, count and heading in step with
 * them. The key handlers compare the key, call the add, remove or mark step, and then update the
 * count, so that it reflects the change. Entries live in the session, shared with the main window,
 * while the input text, current index and visibility live in OptionsState. The totals and the
 * joined label are recounted separately, when the list is left.
 */
#include "ui/options/extension_list.h"

#include <cstdint>
#include <vector>

#include "run/counters.h"
#include "ui/options/options_state.h"
#include "ui/session.h"

namespace qm {

namespace {

// Ctrl+Enter and Ctrl+Delete, as the list and the button have them.
void addOrRemove(Session& s, OptionsState& o, int KeyCode, int Shift, ExtensionControl from) {
    if (Shift != kShiftCtrl) return;
    if (KeyCode == kKeyEnter) addExtension(s, o, from);
    if (KeyCode == kKeyDelete) removeCurrentExtension(s, o);
}

}  // namespace

void updateListBoxCount(Session& s, OptionsState& o) {
    o.ListBoxCount = countOf<int16_t>(s.lists.extensions.size());
}

std::string FormatExtensie(Session& s, std::string_view StringIn) {
    std::string result;
    const size_t dot = StringIn.find('.');
    if (dot == std::string_view::npos) {
        result.assign(1, '.').append(StringIn);
    } else {
        result = std::string(StringIn.substr(dot));
    }
    // The search starts at 1 because position 0 holds the leading dot. "a.tar.gz" is first cut to
    // ".tar.gz", whose second dot at position 4 then refuses it.
    if (result.find('.', 1) != std::string::npos) {
        s.view().ask(kIncorrectInputFormat, Buttons::Ok);
        result.clear();
    }
    return result;
}

void addExtension(Session& s, OptionsState& o, ExtensionControl from) {
    const std::string text = FormatExtensie(s, o.txtExtensie);
    o.txtExtensie.clear();
    if (text.empty()) return;
    for (const ExtensionEntry& e : s.lists.extensions)
        if (e.text == text) return;
    s.lists.extensions.push_back({text, from == ExtensionControl::InputBox});
}

void removeCurrentExtension(Session& s, OptionsState& o) {
    const int i = o.ListIndex;
    if (i < 0 || size_t(i) >= s.lists.extensions.size()) return;
    s.lists.extensions.erase(s.lists.extensions.begin() + i);
    // The next entry has moved into the gap, so a kept index would let a second Ctrl+Delete remove
    // that one too.
    o.ListIndex = -1;
}

void markUpward(Session& s) {
    std::vector<bool> wasMarked;
    wasMarked.reserve(s.lists.extensions.size());
    for (const ExtensionEntry& e : s.lists.extensions) wasMarked.push_back(e.marked);
    // Starts at 1 because the top entry has none above it. Marks 0,0,1,1 become 0,1,1,1.
    for (size_t i = 1; i < s.lists.extensions.size(); ++i)
        if (wasMarked[i]) s.lists.extensions[i - 1].marked = true;
}

void recountExtensions(Session& s) {
    // Everything is rebuilt from zero, so repeated calls don't add up. With .txt and .csv marked
    // and .doc not, the total is 3, the selection 2 and the label ".txt.csv".
    s.lists.N_Extension_Total = 0;
    s.lists.N_Extension_Selected = 0;
    s.main.lblExtensions.clear();
    for (const ExtensionEntry& e : s.lists.extensions) {
        incrementCount(s.lists.N_Extension_Total);
        if (!e.marked) continue;
        s.main.lblExtensions += e.text;
        incrementCount(s.lists.N_Extension_Selected);
    }
    s.view().setLabel(Label::Extensions, s.main.lblExtensions);
}

void txtExtensie_KeyDown(Session& s, OptionsState& o, int KeyCode, int Shift) {
    if (KeyCode == kKeyDown && Shift == kShiftAlt) o.listVisible = !o.listVisible;
    if (KeyCode == kKeyEscape) o.listVisible = false;
    // Up, like Esc, acts whatever the modifiers are; the other commands need an exact match.
    if (KeyCode == kKeyUp) markUpward(s);
    if (KeyCode == kKeyEnter && Shift == kShiftCtrl) addExtension(s, o, ExtensionControl::InputBox);
    // The common tail; its removal is the only one Ctrl+Delete makes here.
    if (KeyCode == kKeyDelete && Shift == kShiftCtrl) removeCurrentExtension(s, o);
    updateListBoxCount(s, o);
    if (!s.lists.extensions.empty()) o.lblExtensies = s.lists.extensions.back().text + "\r\n";
}

void lstExtensie_KeyDown(Session& s, OptionsState& o, int KeyCode, int Shift) {
    // The text to add still comes from the input box, although the key was pressed in the list.
    addOrRemove(s, o, KeyCode, Shift, ExtensionControl::List);
    updateListBoxCount(s, o);
}

void cmdListExtensie_Down_KeyDown(Session& s, OptionsState& o, int KeyCode, int Shift) {
    if (KeyCode == kKeyDown && Shift == kShiftAlt) o.listVisible = !o.listVisible;
    addOrRemove(s, o, KeyCode, Shift, ExtensionControl::Button);
    updateListBoxCount(s, o);
}

void cmdListExtensie_Down_Click(OptionsState& o) {
    o.listVisible = !o.listVisible;
}

void txtExtensie_Click(OptionsState& o) {
    o.listVisible = false;
}

void txtExtensie_GotFocus(OptionsState& o) {
    o.txtExtensieTooltip = kExtensieTooltip;
}

void txtExtensie_LostFocus(OptionsState& o) {
    o.txtExtensieTooltip.clear();
}

void lstExtensie_Validate(Session& s) {
    // The key handlers don't recount, so the totals and label catch up with their changes here.
    recountExtensions(s);
}

}  // namespace qm
