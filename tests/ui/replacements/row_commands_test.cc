/*
 * Drives the row buttons of the replacement editor and checks what each leaves behind. A test
 * fills the rows, usually through the fixture, records a caret as a focus loss would, calls the
 * command, then compares the rows with the grid's remembered box, row count, window height and
 * focus request. The commands that go through the scratch file are also checked on the fake disk
 * and in the messages shown, including a failed write and a failed read back. After rows are
 * assigned directly, RowsChanged() tells the grid about it.
 */
#include "ui/replacements/row_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "settings/text_lines.h"
#include "ui/replacements/editor_commands.h"
#include "ui/replacements/list_file.h"

namespace qm {
namespace {

using testing::MemoryDisk;

class RowCommands : public testing::EditorFixture {
  protected:
    // The user typed in a box and then clicked a button: the box lost the focus
    // with its caret at pos.
    void leave(const std::string& box, int32_t pos) {
        // A failed ASSERT_TRUE ends only this helper, not the calling test, so callers should pass
        // names that parse.
        const std::optional<BoxRef> ref = parseBoxName(box);
        ASSERT_TRUE(ref);
        grid.GotFocus(*ref);
        grid.LostFocus(*ref, pos);
    }
};

TEST_F(RowCommands, InsertsTheTokenAtTheRememberedCaret) {
    struct Case {
        const char* what;
        std::string cursorBox;
        int32_t cursorPos;
        // Only commands that need nothing but the grid fit this pointer; reset and delete also
        // take the session and have their own tests.
        void (*command)(EditorGrid&);
        ReplacementRows expected;
        // nullopt means the command must leave no focus request, which goes together with
        // unchanged rows.
        std::optional<BoxRef> focus;
    };
    // The second row holds three characters that take two bytes each in UTF-8, so a caret of 2
    // must cut after byte 4 to give "äö*ü". With only two rows, Links_2 is the first name past the
    // end.
    const ReplacementRows start = {{"abcd", "wxyz"}, {"äöü", ""}};
    const std::vector<Case> cases = {
        {"[CRLF] after 'ab' in a left box",
         "Links_0",
         2,
         cmdCRLF_Click,
         {{"ab[CRLF]cd", "wxyz"}, {"äöü", ""}},
         BoxRef{Column::Links, 0}},
        {"[CRLF] in a right box",
         "Rechts_0",
         1,
         cmdCRLF_Click,
         {{"abcd", "w[CRLF]xyz"}, {"äöü", ""}},
         BoxRef{Column::Rechts, 0}},
        {"[CRLF] at the start",
         "Links_0",
         0,
         cmdCRLF_Click,
         {{"[CRLF]abcd", "wxyz"}, {"äöü", ""}},
         BoxRef{Column::Links, 0}},
        {"wildcard in a left box",
         "Links_0",
         3,
         cmdJoker_Click,
         {{"abc*d", "wxyz"}, {"äöü", ""}},
         BoxRef{Column::Links, 0}},
        {"wildcard counts characters, not bytes",
         "Links_1",
         2,
         cmdJoker_Click,
         {{"abcd", "wxyz"}, {"äö*ü", ""}},
         BoxRef{Column::Links, 1}},
        {"wildcard in a right box does nothing", "Rechts_0", 2, cmdJoker_Click, start,
         std::nullopt},
        {"a caret past the end inserts at the end",
         "Links_0",
         40,
         cmdCRLF_Click,
         {{"abcd[CRLF]", "wxyz"}, {"äöü", ""}},
         BoxRef{Column::Links, 0}},
        {"into an empty box",
         "Rechts_1",
         3,
         cmdCRLF_Click,
         {{"abcd", "wxyz"}, {"äöü", "[CRLF]"}},
         BoxRef{Column::Rechts, 1}},
        {"no box remembered", "", 0, cmdCRLF_Click, start, std::nullopt},
        {"a row that no longer exists", "Links_2", 0, cmdCRLF_Click, start, std::nullopt},
        {"a wildcard into a row that no longer exists", "Links_5", 0, cmdJoker_Click, start,
         std::nullopt},
        {"a name of no box", "Boven_0", 0, cmdCRLF_Click, start, std::nullopt},
    };
    for (const Case& c : cases) {
        s.editor.rows = start;
        grid.RowsChanged();
        (void)grid.takeFocusRequest();
        // Written directly instead of through leave(), so that a case can hold a name of no box or
        // of a missing row. The focus request was taken just before, so one found after the
        // command belongs to this case.
        grid.CursorBox = c.cursorBox;
        grid.CursorPos = c.cursorPos;
        c.command(grid);
        EXPECT_EQ(s.editor.rows, c.expected) << c.what;
        const std::optional<FocusRequest> focus = grid.takeFocusRequest();
        // Has to be fatal: the dereference of c.focus below relies on both sides having a value.
        ASSERT_EQ(focus.has_value(), c.focus.has_value()) << c.what;
        if (focus) {
            EXPECT_EQ(focus->box, *c.focus) << c.what;
            EXPECT_TRUE(focus->caretToEnd) << c.what;
        }
        // The position stays at 2 even after six characters went in there; a new one arrives only
        // with the next focus loss.
        EXPECT_EQ(grid.CursorPos, c.cursorPos) << "CursorPos is left as it was: " << c.what;
    }
}

TEST_F(RowCommands, SecondCrlfGoesToTheEndBecauseTheCaretWasPutThere) {
    s.editor.rows[0] = {"abcd", ""};
    leave("Links_0", 2);
    cmdCRLF_Click(grid);
    const std::optional<FocusRequest> focus = grid.takeFocusRequest();
    ASSERT_TRUE(focus && focus->caretToEnd);
    // The box got the focus with the caret at its end and loses it to the button.
    leave("Links_0", int32_t(characterCount(s.editor.rows[0].left)));
    // The caret is now at 10, the length of "ab[CRLF]cd". Without the second leave() it would
    // still be 2 and the tokens would end up side by side.
    cmdCRLF_Click(grid);
    EXPECT_EQ(s.editor.rows[0].left, "ab[CRLF]cd[CRLF]");
}

TEST_F(RowCommands, WildcardButtonWithoutAWildcardDoesNothing) {
    s.lists.gJoker = 0;
    // The command sees only the grid, so the changed value has to reach it through Form_Load
    // before the click.
    grid.Form_Load(s.lists.gJoker);
    s.editor.rows[0] = {"abcd", ""};
    leave("Links_0", 1);
    cmdJoker_Click(grid);
    EXPECT_EQ(s.editor.rows[0].left, "abcd");
}

TEST_F(RowCommands, MirrorTwiceGivesTheRowsBack) {
    type({{"a", "b"}, {"", "only right"}, {"left", ""}, {"", ""}});
    leave("Rechts_1", 4);
    // A copy, since the command changes the rows in place.
    const ReplacementRows before = s.editor.rows;
    cmdMirror_Click(grid);
    EXPECT_EQ(s.editor.rows,
              (ReplacementRows{{"b", "a"}, {"only right", ""}, {"", "left"}, {"", ""}}));
    EXPECT_EQ(grid.tooltip({Column::Links, 0}), "b");
    EXPECT_EQ(grid.tooltip({Column::Rechts, 2}), "left");
    EXPECT_EQ(grid.LastRow(), 3);
    // The remembered caret names a place, not a text: "only right" moved to the left box, yet
    // Rechts_1 stays remembered.
    EXPECT_EQ(grid.CursorBox, "Rechts_1");
    EXPECT_EQ(grid.CursorPos, 4);
    cmdMirror_Click(grid);
    EXPECT_EQ(s.editor.rows, before);
    EXPECT_EQ(s.editor.rows.back(), ReplacementRow{}) << "an empty last row stays empty";
}

TEST_F(RowCommands, ResetEmptiesTheEditorButKeepsTheTableAndTheListFile) {
    type({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    // OK fills the table from the three rows, which gives the reset something it must not touch.
    cmdOK_Click(s);
    const ReplacementTable table = s.editor.table;
    s.editor.SubstitutieFile = "/lists/mine.txt";
    leave("Links_2", 1);
    cmdReset_Click(s, grid);
    // One empty row, not an empty list, in line with a LastRow() of 0.
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{}}));
    EXPECT_EQ(grid.LastRow(), 0);
    EXPECT_EQ(grid.windowHeight(), 1290);
    EXPECT_EQ(grid.CursorBox, "");
    EXPECT_EQ(editor.reopened, 1);
    EXPECT_EQ(s.editor.table.LeftText, table.LeftText);
    EXPECT_EQ(s.editor.table.N_Replacements, 3);
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/mine.txt");
}

TEST_F(RowCommands, DeleteEmptyRowsKeepsEveryRowWithAText) {
    struct Case {
        ReplacementRows rows;
        ReplacementRows expected;
    };
    const std::vector<Case> cases = {
        {{{"a", "b"}, {"", ""}, {"c", "d"}, {"", ""}}, {{"a", "b"}, {"c", "d"}}},
        {{{}}, {{}}},
        {{{"", "x"}, {"", ""}, {"x", ""}}, {{"", "x"}, {"x", ""}}},
        {{{"", ""}, {"", ""}, {"p", "q"}}, {{"p", "q"}}},
    };
    for (const Case& c : cases) {
        // Returns to a single empty row, so that rows of the previous case can't mix with the
        // next.
        cmdReset_Click(s, grid);
        type(c.rows);
        cmdDeleteEmpty_Click(s, grid);
        EXPECT_EQ(s.editor.rows, c.expected);
        EXPECT_EQ(grid.LastRow(), int32_t(c.expected.size()) - 1);
        // One row gives 1290 and each further row adds 360, so two remaining rows give 1650.
        EXPECT_EQ(grid.windowHeight(), 1290 + 360 * grid.LastRow());
    }
    EXPECT_TRUE(view.questions.empty());
}

TEST_F(RowCommands, DeleteEmptyRowsMakesTheScratchFileTheListFile) {
    s.editor.SubstitutieFile = "/lists/mine.txt";
    type({{"a", "b"}, {"", ""}, {"c", "d"}});
    cmdDeleteEmpty_Click(s, grid);
    EXPECT_EQ(scratchFilePath(s), "/data/temp.dat");
    EXPECT_EQ(s.editor.SubstitutieFile, "/data/temp.dat");
    // The empty row is missing from the file, and the last row written ends in an extra "||".
    EXPECT_EQ(disk.contents("/data/temp.dat"), "a|b\r\nc|d||\r\n") << "left on disk";
}

// Fails reads of one chosen path and passes other reads on. Writes are not overridden, so the
// scratch file can be written and only reading it back fails.
class FailingReadDisk : public MemoryDisk {
  public:
    Result<std::string> readWholeFile(const std::string& path) override {
        if (path == failing)
            return IoError{IoError::Kind::PermissionDenied, 13, "Permission denied"};
        return MemoryDisk::readWholeFile(path);
    }
    std::string failing;
};

TEST_F(RowCommands, DeleteEmptyRowsKeepsTheRowsWhenTheScratchFileCannotBeWritten) {
    // This folder doesn't exist on the fake disk, so the write itself fails.
    s.io.dataFolder = "/no/such/folder";
    s.editor.SubstitutieFile = "/lists/mine.txt";
    const ReplacementRows rows = {{"a", "b"}, {"", ""}, {"c", "d"}};
    type(rows);
    leave("Links_2", 1);
    cmdDeleteEmpty_Click(s, grid);
    EXPECT_EQ(s.editor.rows, rows);
    EXPECT_EQ(grid.LastRow(), 2);
    EXPECT_EQ(grid.CursorBox, "Links_2") << "the editor was not reopened";
    EXPECT_EQ(editor.reopened, 0);
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/mine.txt");
    ASSERT_EQ(view.questions.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // error text after the path open.
    EXPECT_EQ(view.questions[0].text.rfind(
                  std::string(kScratchNotWritten) + "/no/such/folder/temp.dat", 0),
              0u)
        << view.questions[0].text;
    EXPECT_EQ(view.questions[0].buttons, Buttons::Ok);
}

TEST(DeleteEmptyRows, KeepsTheRowsWhenTheScratchFileCannotBeReadBack) {
    // Declared before the session, as is the view, so that both outlive it; io holds plain
    // pointers to them.
    FailingReadDisk disk;
    disk.addFolder("/data");
    disk.failing = "/data/temp.dat";
    testing::FakeMainView view;
    SessionServices io;
    io.disk = &disk;
    io.view = &view;
    io.dataFolder = "/data";
    io.paths = kPosixPaths;
    Session s(io);
    view.attach(s);
    EditorGrid grid(s.editor.rows);
    s.editor.rows = {{"a", "b"}, {"", ""}, {"c", "d"}};
    grid.RowsChanged();
    cmdDeleteEmpty_Click(s, grid);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"a", "b"}, {"", ""}, {"c", "d"}}));
    EXPECT_EQ(grid.LastRow(), 2);
    EXPECT_EQ(s.editor.SubstitutieFile, "");
    ASSERT_EQ(view.questions.size(), 1u);
    // The last line is the text of the IoError that FailingReadDisk returns.
    EXPECT_EQ(view.questions[0].text,
              std::string(kScratchNotRead) + "/data/temp.dat\r\nPermission denied");
}

}  // namespace
}  // namespace qm
