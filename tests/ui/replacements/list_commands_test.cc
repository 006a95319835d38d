/*
 * Drives the save, import and reset click handlers of the replacement list end to end, with
 * dialogs, disk, message view and editor replaced by fakes. A test queues its dialog and message
 * answers, calls a handler, then checks the rows in the session s, the bytes on disk, the
 * questions asked and the window titles. The answers must be queued before the click, because the
 * handler asks for them while it runs. SubstitutieFile, the path of the current list file, links
 * the commands: it presets the save dialog and moves to the chosen path after a save or a
 * successful import.
 */
#include "ui/replacements/list_commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "fake_list_file_dialogs.h"
#include "ui/replacements/list_file.h"
#include "ui/replacements/row_commands.h"

namespace qm {
namespace {

using FakeDialogs = testing::FakeListFileDialogs;

class ListCommands : public testing::EditorFixture {
  protected:
    FakeDialogs dialogs;
};

// The current path is split for the preset: /lists/names.txt gives folder /lists and name
// names.txt. The last row is written with two extra separators, so c and d become c|d|| while the
// row before it stays a|b.
TEST_F(ListCommands, SaveShowsTheDialogPresetFromTheCurrentListFile) {
    s.editor.SubstitutieFile = "/lists/names.txt";
    dialogs.answer("/lists/out.txt");
    type({{"a", "b"}, {"c", "d"}});
    cmdSaveList_Click(s, grid, dialogs);
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].filter, "Text (*.txt)|*.txt");
    EXPECT_EQ(dialogs.saves[0].defaultExt, "txt");
    EXPECT_EQ(dialogs.saves[0].initDir, "/lists");
    EXPECT_EQ(dialogs.saves[0].fileName, "names.txt");
    EXPECT_EQ(disk.contents("/lists/out.txt"), "a|b\r\nc|d||\r\n");
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/out.txt");
    EXPECT_TRUE(view.questions.empty());
}

// With no current list file both presets are empty. The untouched grid holds one empty row,
// written as |||: the separator between two empty texts plus the two that mark the last row.
TEST_F(ListCommands, SaveAddsTheDefaultExtensionToANameWithout) {
    dialogs.answer("/lists/plain");
    cmdSaveList_Click(s, grid, dialogs);
    EXPECT_EQ(dialogs.saves[0].initDir, "");
    EXPECT_EQ(dialogs.saves[0].fileName, "");
    EXPECT_EQ(disk.contents("/lists/plain.txt"), "|||\r\n");
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/plain.txt");
}

// A dot counts only after the last path separator, so the one in /a.d/b does not stop .txt from
// being added. A path that ends in a separator, or is empty, has no name to extend and comes back
// unchanged.
TEST(DefaultExtension, IsAddedOnlyWhenTheNameHasNone) {
    EXPECT_EQ(withDefaultExtension("/a/b", "txt", '/'), "/a/b.txt");
    EXPECT_EQ(withDefaultExtension("/a/b.lst", "txt", '/'), "/a/b.lst");
    EXPECT_EQ(withDefaultExtension("/a.d/b", "txt", '/'), "/a.d/b.txt");
    EXPECT_EQ(withDefaultExtension("C:\\x\\b", "txt", '\\'), "C:\\x\\b.txt");
    EXPECT_EQ(withDefaultExtension("/a/", "txt", '/'), "/a/");
    EXPECT_EQ(withDefaultExtension("", "txt", '/'), "");
}

// No answer is queued, which the fake dialog treats as a cancel. The dialog was still shown once,
// but the list file keeps its name and the folder stays empty.
TEST_F(ListCommands, SaveCancelledWritesNothing) {
    s.editor.SubstitutieFile = "/lists/names.txt";
    cmdSaveList_Click(s, grid, dialogs);
    EXPECT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/names.txt");
    EXPECT_EQ(disk.dump("/lists"), "");
}

TEST_F(ListCommands, SaveOverAnExistingFileAsksFirst) {
    struct Case {
        Answer answer;
        std::string contents;
        std::string listFile;
    };
    // Both passes share one fixture, so file, rows, list file and recorded questions are set
    // afresh each time. A refusal must leave both the old contents and the current list file name;
    // agreeing changes both.
    for (const Case& c : {Case{Answer::Cancel, "old", "/lists/names.txt"},
                          Case{Answer::Ok, "x|y||\r\n", "/lists/old.txt"}}) {
        disk.addFile("/lists/old.txt", "old");
        s.editor.SubstitutieFile = "/lists/names.txt";
        s.editor.rows = {{"x", "y"}};
        // The rows were assigned directly instead of typed through the grid, so the grid has to be
        // told.
        grid.RowsChanged();
        view.questions.clear();
        view.answerNext(c.answer);
        dialogs.answer("/lists/old.txt");
        cmdSaveList_Click(s, grid, dialogs);
        ASSERT_EQ(view.questions.size(), 1u);
        EXPECT_EQ(view.questions[0].text, "File already exists, replace ?");
        EXPECT_EQ(view.questions[0].buttons, Buttons::OkCancel);
        EXPECT_EQ(view.questions[0].icon, Icon::None);
        EXPECT_EQ(disk.contents("/lists/old.txt"), c.contents);
        EXPECT_EQ(s.editor.SubstitutieFile, c.listFile);
    }
}

// After a failed save the list file is the new path, even though nothing was written there. A
// failed import differs: it keeps the previous name.
TEST_F(ListCommands, AFailedSaveIsReportedAndStillNamesTheListFile) {
    dialogs.answer("/missing/folder/list.txt");
    cmdSaveList_Click(s, grid, dialogs);
    ASSERT_EQ(view.questions.size(), 1u);
    // Finding the text at position 0 is a starts-with check, which leaves the rest of the message
    // open.
    EXPECT_EQ(
        view.questions[0].text.rfind("The list could not be saved to /missing/folder/list.txt", 0),
        0u)
        << view.questions[0].text;
    EXPECT_EQ(view.questions[0].icon, Icon::Critical);
    EXPECT_EQ(s.editor.SubstitutieFile, "/missing/folder/list.txt");
}

// The last row has text, so it survives; an empty last row would be taken for the end of the list.
// Its line é|ü|z|| splits at the first bar and loses the closing pair, which gives back ü|z.
TEST_F(ListCommands, SaveThenImportGivesTheSameRows) {
    const ReplacementRows rows = {{"Jan", "Piet"}, {"", "x"}, {"a*b", "[CRLF]"}, {"é", "ü|z"}};
    type(rows);
    dialogs.answer("/lists/round.txt");
    cmdSaveList_Click(s, grid, dialogs);
    cmdReset_Click(s, grid);
    dialogs.answer("/lists/round.txt");
    cmdImport_Click(s, grid, dialogs);
    EXPECT_EQ(s.editor.rows, rows);
    EXPECT_EQ(grid.LastRow(), 3);
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/round.txt");
}

TEST_F(ListCommands, ImportShowsOneMomentPleaseWhileReading) {
    disk.addFile("/lists/in.txt", "a|b\r\nc|d||\r\n");
    type({{"old", "rows"}, {"go", "away"}});
    dialogs.answer("/lists/in.txt");
    cmdImport_Click(s, grid, dialogs);
    EXPECT_EQ(editor.reopened, 1) << "emptied through RefreshFormReplacements first";
    ASSERT_EQ(dialogs.opens.size(), 1u);
    EXPECT_EQ(dialogs.opens[0].filter, "Text (*.txt)|*.txt");
    EXPECT_EQ(dialogs.opens[0].defaultExt, "txt");
    EXPECT_EQ(dialogs.opens[0].initDir, "");
    EXPECT_EQ(dialogs.opens[0].fileName, "");
    // The exact sequence matters: the waiting title is set once, and the normal title comes back
    // after it.
    EXPECT_EQ(editor.titles,
              (std::vector<std::string>{"         one moment please ...", editorTitle()}));
    EXPECT_GE(view.yields, 1);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/in.txt");
}

// The rows are emptied before the dialog opens, so a cancel does not bring the old ones back. The
// title is never touched, since that starts only once a file has been chosen.
TEST_F(ListCommands, ImportCancelledLeavesOneEmptyRow) {
    s.editor.SubstitutieFile = "/lists/names.txt";
    type({{"old", "rows"}, {"go", "away"}});
    cmdImport_Click(s, grid, dialogs);
    // The inner braces are one empty row, so this is a list of one row and not an empty list.
    // LastRow counts from zero, hence 0 below.
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{}}));
    EXPECT_EQ(grid.LastRow(), 0);
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/names.txt");
    EXPECT_TRUE(editor.titles.empty());
}

TEST_F(ListCommands, ImportOfAFileThatCannotBeReadIsReported) {
    s.editor.SubstitutieFile = "/lists/names.txt";
    dialogs.answer("/lists/gone.txt");
    cmdImport_Click(s, grid, dialogs);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{}}));
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/names.txt");
    EXPECT_EQ(editor.title(), editorTitle()) << "the title is put back";
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text.rfind("The list could not be read from /lists/gone.txt", 0),
              0u);
}

// The default extension is added on import too, before the file is opened, and the extended path
// becomes the list file.
TEST_F(ListCommands, ImportFindsANameTypedWithoutItsExtension) {
    disk.addFile("/lists/in.txt", "a|b||\r\n");
    dialogs.answer("/lists/in");
    cmdImport_Click(s, grid, dialogs);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"a", "b"}}));
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/in.txt");
}

// In this state the path comes from SubstitutieFile, which must therefore be set before the
// handler is called.
TEST_F(ListCommands, WhileTheSettingsFileIsReadImportTakesTheListFileWithoutADialog) {
    disk.addFile("/lists/start.txt", "p|q\r\nr|s||\r\n");
    s.editor.SubstitutieFile = "/lists/start.txt";
    s.startUp.ReadingInitFile = true;
    cmdImport_Click(s, grid, dialogs);
    EXPECT_TRUE(dialogs.opens.empty());
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"p", "q"}, {"r", "s"}}));
    EXPECT_EQ(grid.LastRow(), 1);
}

// The exit arrives at the first yield, before any line is loaded, so the file's row a, b never
// appears. The title must be restored on this early way out as well.
TEST_F(ListCommands, ExitDuringTheFirstYieldReadsNothing) {
    disk.addFile("/lists/in.txt", "a|b||\r\n");
    view.exitAtYield(1);
    dialogs.answer("/lists/in.txt");
    cmdImport_Click(s, grid, dialogs);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{}}));
    EXPECT_EQ(editor.title(), editorTitle());
}

}  // namespace
}  // namespace qm
