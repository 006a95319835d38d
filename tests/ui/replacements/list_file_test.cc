#include "ui/replacements/list_file.h"

#include <gmock/gmock.h>

#include "support/session_fixture.h"

namespace qm::testing {
namespace {

using ::testing::IsEmpty;

class ListFileTest : public SessionFixture {
  protected:
    std::string save(ReplacementRows rows, const std::string& sep = "|") {
        s.rows = std::move(rows);
        s.gSeparator = sep;
        EXPECT_TRUE(SaveReplacementList(s, "/data/list.txt"));
        return disk.contents("/data/list.txt");
    }
    ReplacementRows import(const std::string& text, const std::string& sep = "|") {
        disk.addFile("/data/in.txt", text);
        s.gSeparator = sep;
        EXPECT_TRUE(ImportReplacementList(s, "/data/in.txt"));
        return s.rows;
    }
};

struct SaveCase {
    const char* name;
    ReplacementRows rows;
    std::string sep;
    std::string bytes;
};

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

TEST_F(ListFileTest, SavingNoRowsAtAllWritesTheEmptyLastRow) {
    EXPECT_EQ(save({}), "|||\r\n");
}

struct ReadCase {
    const char* name;
    std::string text;
    std::string sep;
    ReplacementRows rows;
};

TEST_F(ListFileTest, ReadsEveryKindOfLine) {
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
        const std::string bytes = save(rows);
        disk.addFile("/data/in.txt", bytes);
        ASSERT_TRUE(ImportReplacementList(s, "/data/in.txt"));
        // An empty last row is not restored: its line is the end of the list.
        ReplacementRows expected = rows;
        if (expected.size() > 1 && expected.back() == ReplacementRow{}) expected.pop_back();
        EXPECT_EQ(s.rows, expected) << bytes;
    }
    EXPECT_EQ(import(save({{"a|b", "c"}, {"", ""}})), (ReplacementRows{{"a", "b|c"}}));
    EXPECT_EQ(import(save({{"a", "b"}, {"c", "d"}}, "->"), "->"),
              (ReplacementRows{{"a", "b"}, {"c", "d"}}));
}

TEST_F(ListFileTest, LongLinesAreReadWhole) {
    const std::string left(100000, 'L');
    const std::string right(70000, 'R');
    EXPECT_EQ(import(save({{left, right}, {"", ""}})), (ReplacementRows{{left, right}}));
}

TEST_F(ListFileTest, ImportSetsTheListFileAndStartsFromOneEmptyRow) {
    s.rows = {{"old", "rows"}, {"more", "rows"}};
    EXPECT_EQ(import("a|b\r\n"), (ReplacementRows{{"a", "b"}, {"", ""}}));
    EXPECT_EQ(s.SubstitutieFile, "/data/in.txt");
    EXPECT_EQ(import("|||\r\n"), (ReplacementRows{{"", ""}}));
    EXPECT_EQ(s.SubstitutieFile, "/data/in.txt");
}

TEST_F(ListFileTest, AFileThatCanNotBeOpenedChangesNothing) {
    s.rows = {{"x", "y"}};
    s.SubstitutieFile = "/data/old.txt";
    const Status st = ImportReplacementList(s, "/data/missing.txt");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(s.rows, (ReplacementRows{{"x", "y"}}));
    EXPECT_EQ(s.SubstitutieFile, "/data/old.txt");
    EXPECT_EQ(editor.redraws, 0);
    EXPECT_FALSE(ImportReplacementList(s, "/data"));  // a folder
}

TEST_F(ListFileTest, TellsTheEditorWhatChanged) {
    import("a|b\r\nc|d\r\ne|f||\r\n");
    EXPECT_EQ(editor.shown, 1);
    EXPECT_EQ(editor.appended, 2);
    EXPECT_EQ(editor.redraws, 1);
    import("|||\r\n");
    EXPECT_EQ(editor.shown, 1);  // no row filled
    EXPECT_EQ(editor.redraws, 2);
}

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
    EXPECT_GE(view.yields, 10);
    EXPECT_LE(view.yields, 100);
    EXPECT_EQ(editor.appended, 10000);
}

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
    disk.setCapacity(disk.usedBytes() + 8);
    s.rows = {{"a much longer left text", "and its right text"}, {"", ""}};
    EXPECT_FALSE(SaveReplacementList(s, "/data/list.txt"));
    EXPECT_EQ(disk.contents("/data/list.txt"), "old|list||\r\n");
    EXPECT_EQ(disk.dump("/data"), "f list.txt\n");
    EXPECT_FALSE(SaveReplacementList(s, "/no/such/folder/list.txt"));
}

TEST_F(ListFileTest, SavingChangesNeitherTheRowsNorTheListFile) {
    s.SubstitutieFile = "/data/current.txt";
    save({{"a", "b"}, {"", ""}}, "");
    EXPECT_EQ(s.rows, (ReplacementRows{{"a", "b"}, {"", ""}}));
    EXPECT_EQ(s.SubstitutieFile, "/data/current.txt");
    EXPECT_EQ(s.gSeparator, "");
    EXPECT_THAT(view.questions, IsEmpty());
}

}  // namespace
}  // namespace qm::testing
