/*
 * Moves the separator and the wildcard between the session's lists and the window's box texts:
 * activation copies them out, and OK checks them and writes them back. Edits stay in OptionsState
 * until OK accepts them. Messages go through the session's view, so no toolkit is needed here.
 */
#include "ui/options/options_dialog.h"

#include <cstdint>

#include "run/path_helpers.h"
#include "run/run_log.h"
#include "settings/settings_file.h"
#include "settings/wildcard.h"
#include "ui/options/extension_list.h"
#include "ui/options/options_state.h"
#include "ui/session.h"
#include "ui/session_messages.h"
#include "ui/session_settings.h"

namespace qm {

void Form_Activate(Session& s, OptionsState& o) {
    o.txtSeparator = s.lists.gSeparator;
    o.txtJoker =
        isWildcardByte(s.lists.gJoker) ? std::string(1, char(s.lists.gJoker)) : std::string();
    // The recount comes before the heading, which is built from the two counts.
    recountExtensions(s);
    o.lblExtensies = "extensions " + std::to_string(s.lists.N_Extension_Selected) + "(" +
                     std::to_string(s.lists.N_Extension_Total) + ")";
}

bool cmdToepassen_Click(Session& s, OptionsState& o) {
    const std::string& separator = o.txtSeparator;
    const std::string& joker = o.txtJoker;
    if (separator.find_first_of("\r\n") != std::string::npos) {
        s.view().ask(kBadSeparator, Buttons::Ok, Icon::Information);
        return false;
    }
    // The cast keeps a byte above 127 from arriving as a negative number where char is signed.
    // Both checks stand before the first assignment, so a bad wildcard does not leave a new
    // separator behind.
    if (!joker.empty() && !isWildcardByte(static_cast<unsigned char>(joker[0]))) {
        s.view().ask(kBadWildcard, Buttons::Ok, Icon::Information);
        return false;
    }
    s.lists.gSeparator = separator.empty() ? std::string("|") : separator;
    s.lists.gJoker = joker.empty() ? 0 : uint8_t(joker[0]);
    return true;
}

void chkLoggen_Click(Session& s, OptionsState& o) {
    o.chkLoggenTooltip =
        s.main.chkLoggen.checked() ? Normaliseer(s, logFilePath(s)) : std::string(kLoggingDisabled);
}

std::string settingsLocationMessage(const Session& s) {
    return "(Required) location Init.dat file: \r\n\r\n" + s.io.dataFolder;
}

std::string imOptionsToFolder_Click(Session& s) {
    s.view().ask(settingsLocationMessage(s), Buttons::Ok, Icon::Information);
    const std::string path = initFilePath(s);
    return Check_File(s.disk(), path) ? path : std::string();
}

}  // namespace qm
