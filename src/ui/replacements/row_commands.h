#pragma once
// The editor's row commands that need no window: the two inserts at the
// remembered caret, Mirror, Reset and Delete empty rows, and the main window's
// RefreshFormReplacements that the last two use. OK is cmdOK_Click
// (editor_commands.h).
#include <string>

namespace qm {

struct Session;
class EditorGrid;

inline constexpr const char* kCrlfToken = "[CRLF]";
inline constexpr const char* kScratchFileName = "temp.dat";

// Told when Delete empty rows could not pass the rows through its scratch file;
// the rows then stay as they were. The path follows.
inline constexpr const char* kScratchNotWritten = "The empty rows were not removed: can't write ";
inline constexpr const char* kScratchNotRead = "The empty rows were not removed: can't read back ";

// Inserts token into the box CursorBox names, CursorPos characters from its
// start (at its end when the text is shorter), and asks for the focus there
// with the caret at the end of the text. With no such box nothing happens.
void insertAtCaret(EditorGrid& grid, const std::string& token);

// [CRLF]: "[CRLF]" at the remembered caret, in a left or a right box.
void cmdCRLF_Click(EditorGrid& grid);
// The wildcard button: its caption at the remembered caret of a left box only.
// Without a wildcard (an empty caption) it does nothing.
void cmdJoker_Click(EditorGrid& grid);

// Every row's left and right texts change places; the tooltips show the new texts.
void cmdMirror_Click(EditorGrid& grid);

// Closes the editor, discarding its rows and fields, and opens it afresh with
// one empty row at its design size; the main window stays hidden.
void RefreshFormReplacements(Session& s, EditorGrid& grid);

// Reset: RefreshFormReplacements. The replacement table and the current list
// file stay until the next OK.
void cmdReset_Click(Session& s, EditorGrid& grid);

// The data folder's scratch list file.
std::string scratchFilePath(const Session& s);

// X: the rows go through the scratch file and come back without the rows whose
// two texts are empty (an empty last row neither); the scratch file stays on
// disk and becomes the current list file. When it can't be written whole or
// read back, the rows stay as they were and a message box says so.
void cmdDeleteEmpty_Click(Session& s, EditorGrid& grid);

}  // namespace qm
