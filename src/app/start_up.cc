/*
 * Takes both programs from the bare environment to a session that is ready for a user, ready for
 * an unattended run, or ended. startUp reads the environment and the switches, and applyInitFile
 * then fills the session from the settings file, the replacement list and the extensions.
 * CommandLine_SET decides how strict this is: with it a failure ends the program, without it
 * start-up goes on. Failures pass through endWith, which raises Beeindigd, and startUp tests that
 * flag before it picks a mode.
 */
#include "app/start_up.h"

#include <cstdint>

#include "platform/disk.h"
#include "run/counters.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/run_log.h"
#include "settings/command_line.h"
#include "settings/line_reader.h"
#include "settings/relative_paths.h"
#include "settings/settings_file.h"
#include "ui/main/main_window_logic.h"
#include "ui/main/path_fields.h"
#include "ui/options/extension_list.h"
#include "ui/options/options_dialog.h"
#include "ui/options/options_state.h"
#include "ui/replacements/editor_commands.h"
#include "ui/replacements/list_commands.h"
#include "ui/replacements/list_file.h"
#include "ui/session.h"
#include "ui/session_messages.h"
#include "ui/session_settings.h"

namespace qm {

namespace {

constexpr const char* kTwelveBlanks = "            ";

// Ends start-up: the settings file named on the command line is not usable.
std::string endWith(Session& s, const std::string& text) {
    // Raised before gLog is called, whatever the settings say about logging, since they may not
    // have been read yet.
    s.main.Log_SET = true;
    gLog(s, text);
    s.Beeindigd = true;
    s.startUp.ReadingInitFile = false;
    return text;
}

// ": <what went wrong>", or nothing when the error says nothing.
std::string because(const IoError& e) {
    return e.what.empty() ? std::string() : ": " + e.what;
}

// The named list into the editor's rows, applied as by the editor's OK; false
// when the program ends because an unattended start could not read it.
bool importNamedList(Session& s, std::string& ended) {
    // A reference and not a copy: the texts below name whatever the field holds when they are
    // built.
    const std::string& list = s.editor.SubstitutieFile;
    // With a user, a list that fails this check is passed over without a message, and cmdOK_Click
    // isn't reached.
    if (!Check_File(s.disk(), list)) {
        // An unattended run never makes copies without the list it names.
        if (!s.startUp.CommandLine_SET) return true;
        // The first text has no colon because no path stands before it: an empty name gives
        // "gelezen: (no list named)", a missing x.txt gives "gelezen: x.txt: No such file".
        const char* why = list.empty()                                    ? "(no list named)"
                          : s.disk().stat(list).kind == FileKind::Missing ? ": No such file"
                                                                          : ": not a plain file";
        ended = endWith(s, "Substitutiebestand kan niet worden gelezen: " + list + why);
        return false;
    }
    if (Status imported = ImportReplacementList(s, list); !imported) {
        // An unattended run never makes copies without the list it names.
        if (s.startUp.CommandLine_SET) {
            ended = endWith(s, "Substitutiebestand kan niet worden gelezen: " +
                                   s.editor.SubstitutieFile + because(imported.error()));
            return false;
        }
        std::string text = kListNotRead + s.editor.SubstitutieFile;
        if (!imported.error().what.empty()) text += "\r\n" + imported.error().what;
        messageBox(s, text, Buttons::Ok, Icon::Critical);
    }
    cmdOK_Click(s);
    if (s.startUp.CommandLine_SET) {
        // Nothing is made with a list that replaces nothing, and every line
        // it could not read is told by its number.
        for (const RowWarningRecord& w : s.editor.lineWarnings)
            s.view().notice("line " + std::to_string(w.row) + " of " + list +
                            " holds no separator: skipped");
        // A file that could be read may still leave nothing to replace with, so this is tested
        // apart from the import's own Status.
        if (!holdsUsableRow(s.editor.table)) {
            ended = endWith(s, "The replacement list " + list + " holds no rows: nothing was made");
            return false;
        }
    }
    return true;
}

// Only marked entries reach the caption, and no separator is put between them: marked ".txt" and
// ".doc" make it grow by ".txt.doc". Unmarked ones count in the total alone.
void appendExtensions(Session& s, const std::vector<ExtensionEntry>& entries) {
    bool captionGrew = false;
    for (const ExtensionEntry& e : entries) {
        if (e.marked) {
            incrementCount(s.lists.N_Extension_Selected);
            s.main.lblExtensions += e.text;
            captionGrew = true;
        }
        incrementCount(s.lists.N_Extension_Total);
        s.lists.extensions.push_back(e);
    }
    // The view is told once, after the last entry, and not at all when no entry was marked.
    if (captionGrew) s.view().setLabel(Label::Extensions, s.main.lblExtensions);
}

}  // namespace

std::string applyInitFile(Session& s, OptionsState& options) {
    // Every way out has to lower this flag again: the failures do it in endWith, the two normal
    // returns do it themselves.
    s.startUp.ReadingInitFile = true;
    const std::string path = s.startUp.CommandLine_SET ? s.startUp.gInitFile : initFilePath(s);
    SettingsRead read = ReadInitFile(s.disk(), path);
    if (!read.found) {
        if (!s.startUp.CommandLine_SET) {
            s.startUp.ReadingInitFile = false;
            return {};
        }
        // Relies on a read that found nothing carrying an error. Its kind separates a file that
        // doesn't exist from one that could not be reached.
        const IoError& e = read.settings.error();
        if (e.kind == IoError::Kind::NotFound)
            return endWith(s, "Initialisatiebestand bestaat niet: " + path);
        return endWith(s, "Initialisatiebestand kan niet worden gelezen: " + path + because(e));
    }
    if (s.startUp.CommandLine_SET) {
        if (!read.settings) {
            return endWith(s, "Initialisatiebestand kan niet worden gelezen: " + path +
                                  because(read.settings.error()));
        }
        // Makes startUp answer Unattended, unless the list import below still ends the program;
        // Beeindigd is tested first there.
        s.startUp.InitFile_SET = true;
    } else if (!read.settings && isLineTooLong(read.settings.error())) {
        // With a user, only a line that is too long is told; after another read error the default
        // settings are applied without a message.
        messageBox(s,
                   path + "\r\n" + read.settings.error().what + "\r\nThe settings were not read.",
                   Buttons::Ok, Icon::Critical);
    }
    // A file that can't be read reads as one without lines.
    Settings settings = read.settings ? std::move(*read.settings) : Settings();
    // Has to come before the fields take their values. Paths in the data folder's own settings
    // file are left as written.
    if (s.startUp.CommandLine_SET)
        resolveRelativePaths(settings, settingsFileFolder(s.disk(), path, s.io.paths), s.io.paths);

    // The source, target and list keep their present value when the file has no line for them;
    // logging, separator and joker are overwritten in any case.
    if (settings.source) setPathField(s, Field::Source, *settings.source);
    if (settings.target) setPathField(s, Field::Target, *settings.target);
    if (settings.listFile) s.editor.SubstitutieFile = *settings.listFile;
    (void)s.main.chkLoggen.set(settings.logging);
    chkLoggen_Click(s, options);
    // Taken from the box and not from settings.logging, so the text agrees with what the box
    // shows.
    s.main.LogStatus = s.main.chkLoggen.checked() ? "Logging: enabled" : "Logging: disabled";
    // Separator and joker are in the session before the list is imported below.
    s.lists.gSeparator = settings.separator;
    s.lists.gJoker = settings.joker;

    // A list that ends the program leaves the extensions unloaded; endWith has already lowered
    // ReadingInitFile.
    if (std::string ended; !importNamedList(s, ended)) return ended;
    s.view().setLabel(Label::Files, kTwelveBlanks);
    appendExtensions(s, settings.extensions);
    updateListBoxCount(s, options);
    s.startUp.ReadingInitFile = false;
    return {};
}

StartupMode startUp(Session& s, OptionsState& options, const Environment& env,
                    const std::string& commandLine, std::vector<std::string>* commandLineProblems,
                    std::string* endedBecause) {
    Read_LocalAppData(s, env);
    Read_CommonFilesLocation(s, env);
    // This default lasts only when there is no settings file to apply; otherwise applyInitFile
    // replaces it.
    if (s.lists.gSeparator.empty()) s.lists.gSeparator.assign(1, '|');
    s.startUp.StartDelay = 0;
    // An end this early leaves endedBecause untouched, so the caller needs a text of its own.
    if (s.Beeindigd) return StartupMode::Ended;
    // The switches come before the settings, because applyInitFile depends on CommandLine_SET and
    // gInitFile.
    std::vector<std::string> problems =
        Parse_CommandLine(s, Split_CommandLine(commandLine), s.io.dataFolder);
    // A bad switch doesn't end start-up here; the caller gets the list and decides whether a run
    // may follow.
    if (commandLineProblems != nullptr) *commandLineProblems = std::move(problems);
    std::string ended = applyInitFile(s, options);
    if (s.Beeindigd) {
        if (endedBecause != nullptr) *endedBecause = std::move(ended);
        s.view().closeWindows();
        return StartupMode::Ended;
    }
    // The windows' first state.
    s.main.controls.goEnabled = false;
    // Also covers a start without a settings file, where applyInitFile returns before its own call
    // of this handler.
    if (s.main.chkLoggen.checked())
        chkLoggen_Click(s, options);
    else
        options.chkLoggenTooltip = kLoggingDisabled;
    options.listVisible = false;
    txtExtensie_KeyDown(s, options, 1, 0);  // a key that is no command: the count and the heading
    s.main.ProgressBar1.visible = false;
    showControls(s);
    s.view().showProgress(s.main.ProgressBar1);
    // An ended start has returned above, so InitFile_SET alone tells the two remaining modes
    // apart.
    return s.startUp.InitFile_SET ? StartupMode::Unattended : StartupMode::Interactive;
}

}  // namespace qm
