#pragma once
// The editor's Save and Import commands with their open and save dialogs. The
// dialogs are a seam: the window answers with a file dialog, tests with a fake.
#include <optional>
#include <string>

namespace qm {

struct Session;
class EditorGrid;

inline constexpr const char* kListFilter = "Text (*.txt)|*.txt";
inline constexpr const char* kListDefaultExt = "txt";
inline constexpr const char* kReplaceQuestion = "File already exists, replace ?";
// Reported when Save or Import fails; the path follows.
inline constexpr const char* kListNotSaved = "The list could not be saved to ";
inline constexpr const char* kListNotRead = "The list could not be read from ";

// What the dialog is shown with: filter in the form "description|pattern",
// the extension added to a name typed without one, and the preset folder and
// file name (empty: none).
struct FileDialogRequest {
    std::string filter = kListFilter;
    std::string defaultExt = kListDefaultExt;
    std::string initDir;
    std::string fileName;
};

class ListFileDialogs {
  public:
    virtual ~ListFileDialogs() = default;
    // The chosen path, or none when the dialog was cancelled.
    virtual std::optional<std::string> showSave(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> showOpen(const FileDialogRequest& request) = 0;
};

// path with "." and ext added when its file name has no extension.
std::string withDefaultExtension(const std::string& path, const std::string& ext, char separator);

// Save: the save dialog preset from SubstitutieFile; a chosen file that exists
// is replaced only after "File already exists, replace ?" is answered OK. The
// chosen path becomes SubstitutieFile, also when the writing failed (which a
// message box reports). Cancel in either place changes nothing.
void cmdSaveList_Click(Session& s, EditorGrid& grid, ListFileDialogs& dialogs);

// Import: the editor is emptied first (RefreshFormReplacements); then the open
// dialog (not while the settings file is read: SubstitutieFile is taken
// instead), the title "one moment please" while the file is read, and the
// title back. A file that can't be read is reported and leaves the editor empty.
void cmdImport_Click(Session& s, EditorGrid& grid, ListFileDialogs& dialogs);

}  // namespace qm
