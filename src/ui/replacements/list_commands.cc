/*
 * Runs the editor's Save and Import: a path comes from the dialogs or the session, gets the
 * default extension where it lacks one, and goes to SaveReplacementList or ImportReplacementList;
 * a failure ends in a message box. Both commands share SubstitutieFile, which presets the save
 * dialog and names the file to import while the settings are read.
 */
#include "ui/replacements/list_commands.h"

#include "platform/disk.h"
#include "run/messages.h"
#include "run/single_file_run.h"
#include "ui/replacements/editor_grid.h"
#include "ui/replacements/editor_view.h"
#include "ui/replacements/list_file.h"
#include "ui/replacements/row_commands.h"
#include "ui/session.h"
#include "ui/session_messages.h"

namespace qm {

namespace {

void tellFailure(Session& s, const char* what, const std::string& path, const IoError& error) {
    std::string text = what + path;
    if (!error.what.empty()) text += "\r\n" + error.what;
    messageBox(s, text, Buttons::Ok, Icon::Critical);
}

}  // namespace

// Only the file name is tested, so dots in folders don't count: "a.b/list" with "txt" gives
// "a.b/list.txt". "list.old" and "list." stay as they are.
std::string withDefaultExtension(const std::string& path, const std::string& ext, char separator) {
    if (path.empty() || ext.empty()) return path;
    const std::string name = fileNameOf(path, separator);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + ext;
}

void cmdSaveList_Click(Session& s, EditorGrid& /*grid*/, ListFileDialogs& dialogs) {
    const char sep = s.io.paths.separator;
    FileDialogRequest request;
    if (!s.editor.SubstitutieFile.empty()) {
        request.initDir = parentFolderName(s.editor.SubstitutieFile, sep);
        request.fileName = fileNameOf(s.editor.SubstitutieFile, sep);
    }
    const std::optional<std::string> chosen = dialogs.showSave(request);
    if (!chosen || chosen->empty()) return;
    const std::string path = withDefaultExtension(*chosen, request.defaultExt, sep);
    // Tests the completed path, so the question is about the file that would be written.
    if (s.disk().stat(path).kind != FileKind::Missing &&
        messageBox(s, kReplaceQuestion, Buttons::OkCancel) == Answer::Cancel) {
        return;
    }
    if (Status saved = SaveReplacementList(s, path); !saved) {
        tellFailure(s, kListNotSaved, path, saved.error());
    }
    s.editor.SubstitutieFile = path;
}

void cmdImport_Click(Session& s, EditorGrid& grid, ListFileDialogs& dialogs) {
    RefreshFormReplacements(s, grid);
    std::string path = s.editor.SubstitutieFile;
    if (!s.startUp.ReadingInitFile) {
        const FileDialogRequest request;
        const std::optional<std::string> chosen = dialogs.showOpen(request);
        if (!chosen || chosen->empty()) return;
        path = *chosen;
        const std::string withExt =
            withDefaultExtension(path, request.defaultExt, s.io.paths.separator);
        // The name as typed goes first: "list" becomes "list.txt" only when there is no "list".
        if (withExt != path && s.disk().stat(path).kind == FileKind::Missing) path = withExt;
    }
    EditorView* editor = s.io.editor;
    const std::string title = editor ? editor->title() : std::string();
    if (editor) editor->setTitle(kImportingTitle);
    s.view().yield();
    // The program may have been ended during the yield; then nothing is read.
    if (s.Beeindigd) {
        if (editor) editor->setTitle(title);
        return;
    }
    const Status read = ImportReplacementList(s, path);
    // The import notifies the editor view only on success, so the grid is told here as well.
    grid.RowsChanged();
    if (editor) editor->setTitle(title);
    if (!read) tellFailure(s, kListNotRead, path, read.error());
}

}  // namespace qm
