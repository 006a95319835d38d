/*
 * Carries out the editor's row commands on the grid and the session's rows. The inserts turn the
 * remembered box name and caret into a row, a column and a byte offset, change that text and ask
 * for the focus. Reset puts one empty row back and reloads the grid. Deleting empty rows saves the
 * list, checks that the file can be read, resets the editor and imports the file, in that order,
 * so that a failure can still be undone.
 */
#include "ui/replacements/row_commands.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/disk.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "ui/replacements/editor_grid.h"
#include "ui/replacements/editor_view.h"
#include "ui/replacements/list_file.h"
#include "ui/session.h"
#include "ui/session_messages.h"

namespace qm {

namespace {

// The byte offset of the first n characters of a UTF-8 text (its size when it
// has fewer).
size_t byteOffsetOfCharacters(const std::string& text, size_t n) {
    size_t i = 0;
    while (i < text.size() && n > 0) {
        // Steps over a first byte, then over the bytes of the form 10xxxxxx that continue it: in
        // "éa" with n = 1, i goes to 1 and then to 2.
        ++i;
        while (i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return i;
}

std::string* boxText(EditorGrid& grid, BoxRef box) {
    if (!grid.exists(box)) return nullptr;
    ReplacementRow& row = grid.rows()[size_t(box.row)];
    return box.column == Column::Links ? &row.left : &row.right;
}

void tellScratchFailure(Session& s, const char* what, const std::string& path,
                        const IoError& error) {
    std::string text = what + path;
    if (!error.what.empty()) text += "\r\n" + error.what;
    messageBox(s, text, Buttons::Ok, Icon::Critical);
}

}  // namespace

void insertAtCaret(EditorGrid& grid, const std::string& token) {
    const std::optional<BoxRef> box = parseBoxName(grid.CursorBox);
    if (!box) return;
    std::string* text = boxText(grid, *box);
    if (text == nullptr) return;
    // A negative CursorPos counts as 0; cast unclamped it would become a huge count and put the
    // token at the end.
    const size_t at = byteOffsetOfCharacters(*text, size_t(std::max<int32_t>(0, grid.CursorPos)));
    text->insert(at, token);
    grid.requestFocus(*box, true);
}

void cmdCRLF_Click(EditorGrid& grid) {
    insertAtCaret(grid, kCrlfToken);
}

void cmdJoker_Click(EditorGrid& grid) {
    if (grid.jokerCaption.empty()) return;
    const std::optional<BoxRef> box = parseBoxName(grid.CursorBox);
    // insertAtCaret takes either column, so the left-only rule has to be kept here.
    if (!box || box->column != Column::Links) return;
    insertAtCaret(grid, grid.jokerCaption);
}

void cmdMirror_Click(EditorGrid& grid) {
    for (int32_t i = 0; i <= grid.LastRow(); ++i) {
        ReplacementRow& row = grid.rows()[size_t(i)];
        std::swap(row.left, row.right);
        grid.renewTooltips(i);
    }
}

void RefreshFormReplacements(Session& s, EditorGrid& grid) {
    s.editor.rows.assign(1, ReplacementRow{});
    grid.Form_Load(s.lists.gJoker);
    if (s.io.editor) s.io.editor->editorReopened();
}

void cmdReset_Click(Session& s, EditorGrid& grid) {
    RefreshFormReplacements(s, grid);
}

std::string scratchFilePath(const Session& s) {
    // The last argument is the ending flag, which the session's own Normaliseer fills from
    // Beeindigd; false keeps the path from becoming empty while the program ends.
    return Normaliseer(joinPath(s.io.dataFolder, kScratchFileName, s.io.paths), s.io.paths, false);
}

void cmdDeleteEmpty_Click(Session& s, EditorGrid& grid) {
    const std::string path = scratchFilePath(s);
    if (Status saved = SaveReplacementList(s, path); !saved) {
        tellScratchFailure(s, kScratchNotWritten, path, saved.error());
        return;
    }
    // Read it back before the rows are let go, so a file that can't be read
    // costs nothing.
    if (Result<std::string> back = s.disk().readWholeFile(path); !back) {
        tellScratchFailure(s, kScratchNotRead, path, back.error());
        return;
    }
    // The reset leaves one empty row and a failed import changes nothing, so the old rows can only
    // come back from this copy.
    const ReplacementRows before = s.editor.rows;
    RefreshFormReplacements(s, grid);
    if (Status read = ImportReplacementList(s, path); !read) {
        s.editor.rows = before;
        grid.RowsChanged();
        if (s.io.editor) s.io.editor->rowsChanged();
        tellScratchFailure(s, kScratchNotRead, path, read.error());
        return;
    }
    grid.RowsChanged();
}

}  // namespace qm
