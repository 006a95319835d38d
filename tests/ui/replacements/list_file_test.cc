/*
 * Pins down the text format of a replacement list and the behaviour of SaveReplacementList and
 * ImportReplacementList, which turn the session's rows into a file and back. Both take the
 * separator from s.lists.gSeparator, so it has to be set before the call and be the same for
 * writing and reading. The save and import helpers do that and use two different paths, which lets
 * a test feed saved bytes back in as a new file. The tables cover the format itself; the later
 * tests cover size limits, failures, editor notifications and an exit halfway.
 */
#include "ui/replacements/list_file.h"

#include <gmock/gmock.h>

#include "settings/line_reader.h"
#include "support/session_fixture.h"

namespace qm::testing {
namespace {

using ::testing::IsEmpty;
using namespace std::string_literals;

class ListFileTest : public SessionFixture {
  protected:
    // Takes the rows by value and puts them in the session, so the session's previous rows are
    // replaced. The result is the whole file as raw bytes, line ends included.
    std::string save(ReplacementRows rows, const std::string& sep = "|") {
        s.editor.rows = std::move(rows);
        s.lists.gSeparator = sep;
        EXPECT_TRUE(SaveReplacementList(s, "/data/list.txt"));
        return disk.contents("/data/list.txt");
    }
    // Returns a copy of the session's rows after the import. A failed import is recorded as a test
    // failure but does not stop the caller, which then sees whatever rows are there.
    ReplacementRows import(const std::string& text, const std::string& sep = "|") {
        disk.addFile("/data/in.txt", text);
        s.lists.gSeparator = sep;
        EXPECT_TRUE(ImportReplacementList(s, "/data/in.txt"));
        return s.editor.rows;
    }
};

struct SaveCase {
    const char* name;
    ReplacementRows rows;
    std::string sep;
    std::string bytes;
};

// An empty row before the last is dropped, while a row with one filled text stays. The last row is
// written even when empty, since its doubled separator closes the list: with -> as separator, c
// and d become c->d->->. Separators inside texts are not escaped, so two different rows can give
// the same line a|b|c.
TEST_F(ListFileTest, WritesOneLineARowAndTheLastRowWithTwoMoreSeparators) {
    const SaveCase cases[] = {
        {"last row empty", {{"a", "b"}, {"", ""}}, "|", "a|b\r\n|||\r\n"},
        {"two rows", {{"a", "b"}, {"c", "d"}}, "|", "a|b\r\nc|d||\r\n"},
        {"one empty row", {{"", ""}}, "|", "|||\r\n"},
        {"empty middle rows dropped",
         {{"a", "b"}, {"", ""}, {"c", "d"}, {"", ""}},
         "|",
         "a|b\r\nc|d\r\n|||\r\n"},
        {"one empty text kept", {{"", "x"}, {"x", ""}, {"", ""}}, "|", "|x\r\nx|\r\n|||\r\n"},
        {"last row with empty right", {{"x", ""}}, "|", "x|||\r\n"},
        {"separator inside texts",
         {{"a", "b|c"}, {"a|b", "c"}, {"", ""}},
         "|",
         "a|b|c\r\na|b|c\r\n|||\r\n"},
        {"two-character separator", {{"a", "b"}, {"c", "d"}}, "->", "a->b\r\nc->d->->\r\n"},
        {"empty separator means the bar", {{"a", "b"}, {"c", "d"}}, "", "a|b\r\nc|d||\r\n"},
        {"texts as typed",
         {{"Jan*", "*[CRLF]x"}, {"é", "ü"}},
         "|",
         "Jan*|*[CRLF]x\r\n\xC3\xA9|\xC3\xBC||\r\n"},
    };
    for (const SaveCase& c : cases) EXPECT_EQ(save(c.rows, c.sep), c.bytes) << c.name;
}

// An empty row list gives the same bytes as a single empty row, so a saved file has a closing line
// even then.
TEST_F(ListFileTest, SavingNoRowsAtAllWritesTheEmptyLastRow) {
    EXPECT_EQ(save({}), "|||\r\n");
}

struct ReadCase {
    const char* name;
    std::string text;
    std::string sep;
    ReplacementRows rows;
};

// A line splits at its first separator, and one without a separator is skipped. A doubled
// separator anywhere ends the list, and the length of two separators is cut from the end of the
// right text. So c|d|| has right text d|| and gives d, while a||b has right text |b and gives an
// empty text. In a|| the right text is a single bar, too short to cut, so it stays. The length is
// counted in characters: |é is three bytes but two characters, and goes completely.
TEST_F(ListFileTest, ReadsEveryKindOfLine) {
    // A list never ends up without rows: an empty file, or ||| as first line, leaves one empty
    // row. Without a closing line the empty row waiting for the next line stays at the end, as in
    // the third case; a closing ||| takes it away.
    const ReadCase cases[] = {
        {"end-of-list line", "a|b\r\n|||\r\n", "|", {{"a", "b"}}},
        {"final row", "a|b\r\nc|d||\r\n", "|", {{"a", "b"}, {"c", "d"}}},
        {"no final line", "a|b\r\nc|d\r\n", "|", {{"a", "b"}, {"c", "d"}, {"", ""}}},
        {"end of list first", "|||\r\na|b\r\n", "|", {{"", ""}}},
        {"empty file", "", "|", {{"", ""}}},
        {"lines without separator", "a|b\r\n\r\nxyz\r\nc|d||\r\n", "|", {{"a", "b"}, {"c", "d"}}},
        {"empty texts", "|x\r\nx|\r\n|||\r\n", "|", {{"", "x"}, {"x", ""}}},
        {"last row with empty right", "x|||\r\n", "|", {{"x", ""}}},
        {"split at the first separator", "a|b|c\r\n|||\r\n", "|", {{"a", "b|c"}}},
        {"two in a row ends the list", "a||b\r\nc|d\r\n", "|", {{"a", ""}}},
        {"pair in the middle", "ab||c\r\n", "|", {{"ab", ""}}},
        {"a right text shorter than the pair", "a||\r\n", "|", {{"a", "|"}}},
        {"pair at the start", "||x\r\n", "|", {{"", ""}}},
        {"four separators", "||||\r\n", "|", {{"", "|"}}},
        {"three separators in the middle", "a|b\r\n|||\r\nc|d\r\n", "|", {{"a", "b"}}},
        {"two-character separator", "a->b\r\nc->d->->\r\n", "->", {{"a", "b"}, {"c", "d"}}},
        {"two-character end of list", "a->b\r\n->->->\r\n", "->", {{"a", "b"}}},
        {"half a separator is none", "a-b\r\na->b\r\n", "->", {{"a", "b"}, {"", ""}}},
        {"empty separator reads the bar", "a|b\r\nc|d||\r\n", "", {{"a", "b"}, {"c", "d"}}},
        {"LF line ends", "a|b\nc|d||\n", "|", {{"a", "b"}, {"c", "d"}}},
        {"CR line ends", "a|b\rc|d||\r", "|", {{"a", "b"}, {"c", "d"}}},
        {"mixed line ends", "a|b\rc|d\n\r\ne|f||", "|", {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        {"characters, not bytes", "a||\xC3\xA9\r\n", "|", {{"a", ""}}},
        {"a multi-byte separator",
         "a\xC2\xA7"
         "b\xC2\xA7\xC2\xA7\r\n",
         "\xC2\xA7",
         {{"a", "b"}}},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(import(c.text, c.sep), c.rows) << c.name;
}

TEST_F(ListFileTest, TheExamplesSurviveARoundTrip) {
    const ReplacementRows kept[] = {
        {{"a", "b"}}, {{"a", "b"}, {"c", "d"}}, {{"", "x"}, {"y", ""}, {"", ""}},
        {{"x", ""}},  {{"a", "b|c"}, {"", ""}}, {{"Jan", "Piet[CRLF]"}, {"K*s", "*"}, {"", ""}},
    };
    for (const ReplacementRows& rows : kept) {
        // Checks the bytes of one save against the rows of the next import, so a mistake made the
        // same way in both directions would show up only in the two tables above.
        const std::string bytes = save(rows);
        disk.addFile("/data/in.txt", bytes);
        ASSERT_TRUE(ImportReplacementList(s, "/data/in.txt"));
        // An empty last row is not restored: its line is the end of the list.
        ReplacementRows expected = rows;
        // The size check spares a list that consists of one empty row, because that row does come
        // back.
        if (expected.size() > 1 && expected.back() == ReplacementRow{}) expected.pop_back();
        EXPECT_EQ(s.editor.rows, expected) << bytes;
    }
    // This row does not survive: a|b and c are written as a|b|c, and the split at the first bar
    // moves b to the right text.
    EXPECT_EQ(import(save({{"a|b", "c"}, {"", ""}})), (ReplacementRows{{"a", "b|c"}}));
    EXPECT_EQ(import(save({{"a", "b"}, {"c", "d"}}, "->"), "->"),
              (ReplacementRows{{"a", "b"}, {"c", "d"}}));
}

// Rows are bytes: what a line holds, UTF-8 or not, is what its row holds, and
// a list saved again holds the same bytes.
TEST_F(ListFileTest, RowsKeepTheirBytesBothWays) {
    // Some literals are split after a hex escape because the next letter is itself a hex digit and
    // would be taken into the escape. The s suffix keeps the NUL bytes, where a plain literal
    // converted to a string would end at the first one.
    const struct {
        const char* name;
        std::string file;
        std::string sep;
        ReplacementRows rows;
    } cases[] = {
        {"a Latin-1 name",
         "Jos\xe9|Person A\r\nRen\xe9"
         "e|Person B||\r\n",
         "|",
         {{"Jos\xe9", "Person A"},
          {"Ren\xe9"
           "e",
           "Person B"}}},
        {"invalid bytes on the right", "Jan|\xff\xfe||\r\n", "|", {{"Jan", "\xff\xfe"}}},
        {"stray continuations and a cut sequence",
         "\x80\xbf|\xe2\x82\r\nx|\xc3||\r\n",
         "|",
         {{"\x80\xbf", "\xe2\x82"}, {"x", "\xc3"}}},
        {"overlong and surrogate forms",
         "\xc0\xaf|\xed\xa0\x80||\r\n",
         "|",
         {{"\xc0\xaf", "\xed\xa0\x80"}}},
        {"NUL bytes", "J\0n|X\0Z\r\nx|y||\r\n"s, "|", {{"J\0n"s, "X\0Z"s}, {"x", "y"}}},
        {"a separator that is no UTF-8",
         "a\xa7"
         "b\r\nc\xa7"
         "d\xa7\xa7\r\n",
         "\xa7",
         {{"a", "b"}, {"c", "d"}}},
        {"the final row's pair after an invalid byte", "a|b\xe9||\r\n", "|", {{"a", "b\xe9"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import(c.file, c.sep), c.rows);
        // The helper has its own copy of the rows, so passing the session's rows while it assigns
        // them is fine. Each file here ends with a filled last row, so nothing is lost between
        // reading and saving.
        EXPECT_TRUE(save(s.editor.rows, c.sep) == c.file) << "saved again, the same bytes";
    }
}

// A line may be 64 KB long, its line end not counted.
TEST_F(ListFileTest, ALineOver64KBIsRefusedAndLoadsNothing) {
    // The lengths are built around this limit: max - 3 letters plus |rr is exactly max bytes and
    // is read, while |rrr makes it one too many. The separators of a final row count as well,
    // which is why that case starts from max - 5.
    const size_t max = kMaxLineBytes;
    // A refusal quotes the first 200 bytes of the line, followed by three dots.
    const std::string quoted = "\"" + std::string(200, 'L') + "\"...";
    const struct {
        const char* name;
        std::string file;
        std::string refusal;  // "" when the file is read
    } cases[] = {
        {"just below", std::string(max - 3, 'L') + "|r\r\n|||\r\n", ""},
        {"at the limit", std::string(max - 3, 'L') + "|rr\r\n|||\r\n", ""},
        {"at the limit, the final row", std::string(max - 5, 'L') + "|rr||\r\n", ""},
        {"above", std::string(max - 3, 'L') + "|rrr\r\n|||\r\n",
         "line 1 is longer than 65536 bytes: " + quoted},
        {"above, after good rows", "a|b\r\nc|d\r\n\r\n" + std::string(max, 'L') + "|r\r\n",
         "line 4 is longer than 65536 bytes: " + quoted},
        {"above, a line without a separator", "a|b\r\n" + std::string(max + 1, 'L'),
         "line 2 is longer than 65536 bytes: " + quoted},
        {"above, after the end of the list", "a|b\r\n|||\r\n" + std::string(max + 1, 'L'), ""},
        {"above, after the final row", "a|b||\r\n" + std::string(max + 1, 'L'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.editor.rows = {{"kept", "rows"}, {"", ""}};
        s.editor.SubstitutieFile = "/data/old.txt";
        // A fresh recorder brings the counters back to zero, so the sum checked at the end belongs
        // to this case alone.
        editor = RecordingEditorView();
        disk.addFile("/data/in.txt", c.file);
        const Status st = ImportReplacementList(s, "/data/in.txt");
        if (c.refusal.empty()) {
            EXPECT_TRUE(st);
            EXPECT_EQ(s.editor.SubstitutieFile, "/data/in.txt");
            continue;
        }
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().what, c.refusal);
        // Good rows ahead of the long line are not loaded either: a refused import leaves rows,
        // list file and editor as they were.
        EXPECT_EQ(s.editor.rows, (ReplacementRows{{"kept", "rows"}, {"", ""}}));
        EXPECT_EQ(s.editor.SubstitutieFile, "/data/old.txt");
        EXPECT_EQ(editor.shown + editor.appended + editor.redraws, 0);
    }
}

// What the reader would refuse is not written: the old file stays.
TEST_F(ListFileTest, ARowOver64KBIsNotSaved) {
    // The limit applies to the line as written. A middle row adds one separator, so max - 1
    // letters with an empty right text just fit; the last row adds three, so there max - 3 is the
    // most. In the last case two halves of max, one bar and a three-byte character make max + 4
    // bytes.
    const size_t max = kMaxLineBytes;
    disk.addFile("/data/list.txt", "old|list||\r\n");
    const struct {
        const char* name;
        ReplacementRows rows;
        std::string refusal;  // "" when saved
    } cases[] = {
        {"a middle row at the limit", {{std::string(max - 1, 'a'), ""}, {"", ""}}, ""},
        {"a middle row above",
         {{"x", "y"}, {std::string(max, 'a'), ""}, {"", ""}},
         "row 2 is longer than 65536 bytes: \"" + std::string(200, 'a') + "\"..."},
        {"the last row at the limit", {{"x", "y"}, {std::string(max - 3, 'b'), ""}}, ""},
        {"the last row above",
         {{"x", "y"}, {std::string(max - 2, 'b'), ""}},
         "row 2 is longer than 65536 bytes: \"" + std::string(200, 'b') + "\"..."},
        {"many bytes to a character",
         {{std::string(max / 2, 'c'), "\xe2\x82\xac" + std::string(max / 2, 'c')}, {"", ""}},
         "row 1 is longer than 65536 bytes: \"" + std::string(200, 'c') + "\"..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.editor.rows = c.rows;
        const Status st = SaveReplacementList(s, "/data/list.txt");
        if (c.refusal.empty()) {
            EXPECT_TRUE(st);
            // The successful save replaced the file, so the old list is put back for the next case
            // to compare with.
            disk.addFile("/data/list.txt", "old|list||\r\n");
            continue;
        }
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().what, c.refusal);
        EXPECT_EQ(disk.contents("/data/list.txt"), "old|list||\r\n");
        // The listing shows that a refused save leaves no second file behind in the folder.
        EXPECT_EQ(disk.dump("/data"), "f list.txt\n");
    }
}

// Rows from before are replaced, not added to. The first text has no closing line and so keeps an
// empty row at the end.
TEST_F(ListFileTest, ImportSetsTheListFileAndStartsFromOneEmptyRow) {
    s.editor.rows = {{"old", "rows"}, {"more", "rows"}};
    EXPECT_EQ(import("a|b\r\n"), (ReplacementRows{{"a", "b"}, {"", ""}}));
    EXPECT_EQ(s.editor.SubstitutieFile, "/data/in.txt");
    EXPECT_EQ(import("|||\r\n"), (ReplacementRows{{"", ""}}));
    EXPECT_EQ(s.editor.SubstitutieFile, "/data/in.txt");
}

// Opening comes before any change, so a missing file costs neither the rows nor the list file
// name, and the editor is not redrawn. A folder given as path fails in the same way.
TEST_F(ListFileTest, AFileThatCanNotBeOpenedChangesNothing) {
    s.editor.rows = {{"x", "y"}};
    s.editor.SubstitutieFile = "/data/old.txt";
    const Status st = ImportReplacementList(s, "/data/missing.txt");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"x", "y"}}));
    EXPECT_EQ(s.editor.SubstitutieFile, "/data/old.txt");
    EXPECT_EQ(editor.redraws, 0);
    EXPECT_FALSE(ImportReplacementList(s, "/data"));  // a folder
}

TEST_F(ListFileTest, TellsTheEditorWhatChanged) {
    import("a|b\r\nc|d\r\ne|f||\r\n");
    EXPECT_EQ(editor.shown, 1);
    // Three rows but two additions: the first fills the row the list starts with, and the final
    // row e|f|| adds no empty row after it.
    EXPECT_EQ(editor.appended, 2);
    EXPECT_EQ(editor.redraws, 1);
    import("|||\r\n");
    EXPECT_EQ(editor.shown, 1);  // no row filled
    // The counters run on over both imports, so this is one redraw for each, also when no row was
    // filled.
    EXPECT_EQ(editor.redraws, 2);
}

// The editor pointer may be null during an import, and the rows must come out the same.
TEST_F(ListFileTest, WorksWithoutAnEditor) {
    s.io.editor = nullptr;
    EXPECT_EQ(import("a|b\r\nc|d||\r\n"), (ReplacementRows{{"a", "b"}, {"c", "d"}}));
}

TEST_F(ListFileTest, ABigListYieldsNowAndThenNotPerRow) {
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        text.append("l").append(n).append("|r").append(n).append("\r\n");
    }
    text += "|||\r\n";
    const ReplacementRows rows = import(text);
    ASSERT_EQ(rows.size(), 10000u);
    EXPECT_EQ(rows[9999], (ReplacementRow{"l9999", "r9999"}));
    // The bounds leave the exact interval open: over 10000 rows, 10 to 100 yields is roughly one
    // in every 100 to 1000 rows.
    EXPECT_GE(view.yields, 10);
    EXPECT_LE(view.yields, 100);
    // Each row adds an empty one after it, 10000 in all, and the closing ||| removes the last,
    // which leaves 10000 rows.
    EXPECT_EQ(editor.appended, 10000);
}

// An exit is not an error: the import still reports success and keeps the rows read so far. The
// count of one yield shows that it stops at that point instead of reading on to a next yield.
TEST_F(ListFileTest, ExitDuringAnImportStopsTheReading) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "a|b\r\n";
    view.exitAtYield(1);
    const ReplacementRows rows = import(text);
    EXPECT_TRUE(s.Beeindigd);
    EXPECT_GT(rows.size(), 1u);
    EXPECT_LT(rows.size(), 2000u);
    EXPECT_EQ(view.yields, 1);
}

TEST_F(ListFileTest, AFailedSaveLeavesTheOldFileWhole) {
    disk.addFile("/data/list.txt", "old|list||\r\n");
    // Leaves 8 free bytes, while the new list needs 49. Even the 12 bytes of the old file would
    // not make enough room.
    disk.setCapacity(disk.usedBytes() + 8);
    s.editor.rows = {{"a much longer left text", "and its right text"}, {"", ""}};
    EXPECT_FALSE(SaveReplacementList(s, "/data/list.txt"));
    // The old contents must survive a write that fails for lack of space, and the listing below
    // shows that no partial file remains beside them.
    EXPECT_EQ(disk.contents("/data/list.txt"), "old|list||\r\n");
    EXPECT_EQ(disk.dump("/data"), "f list.txt\n");
    EXPECT_FALSE(SaveReplacementList(s, "/no/such/folder/list.txt"));
}

// The empty separator is written as a bar, but the setting itself stays empty. Moving the list
// file to the saved path is left to the save command, so this function must not do it, nor ask the
// user anything.
TEST_F(ListFileTest, SavingChangesNeitherTheRowsNorTheListFile) {
    s.editor.SubstitutieFile = "/data/current.txt";
    save({{"a", "b"}, {"", ""}}, "");
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"a", "b"}, {"", ""}}));
    EXPECT_EQ(s.editor.SubstitutieFile, "/data/current.txt");
    EXPECT_EQ(s.lists.gSeparator, "");
    EXPECT_THAT(view.questions, IsEmpty());
}

}  // namespace
}  // namespace qm::testing
