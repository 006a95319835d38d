/*
 * Checks how settings travel between a session and a settings file of fixed line order: source,
 * target, list file, log, separator, wildcard, then one line for each extension up to an empty
 * line. The tests put bytes on an in-memory disk, set the start-up flags, call applyInitFile or
 * WriteInitFile, and compare the session, the recorded views and the bytes left on disk. The flags
 * must be set before the call, since they choose the file and what a failure does: a file named on
 * the command line ends the program with a log line, while the data folder's file lets the session
 * go on.
 */
#include "settings/settings_file.h"
#include "ui/session_settings.h"

#include <gmock/gmock.h>

#include <functional>

#include "app/start_up.h"
#include "settings/line_reader.h"
#include "support/session_fixture.h"
#include "ui/options/options_state.h"

namespace qm::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

// The flag is the mark in front of the extension's line: this entry is stored as "1.txt" and the
// next one as "0.htm".
const ExtensionEntry kTxtMarked{".txt", true};
const ExtensionEntry kHtm{".htm", false};

class SettingsFileTest : public SessionFixture {
  protected:
    // Init.dat in the data folder, lines 1 to 6 as the example, then extra lines.
    void initDat(std::initializer_list<std::string_view> extensionLines = {}) {
        std::string text = crlfLines({"/in", "/out", "/lists/list.txt", "log=1", "sep=|", "jok=*"});
        for (std::string_view l : extensionLines) text += std::string(l) + "\r\n";
        disk.addFile("/data/Init.dat", text);
    }
};

// Fixes the format byte for byte: CRLF after each line, the last one included, and the extensions
// in the order of the list, marked or not.
TEST_F(SettingsFileTest, WritesTheExactLines) {
    s.main.sourcePath = "C:\\Data\\in";
    s.main.targetPath = "C:\\Data\\out";
    s.editor.SubstitutieFile = "C:\\Data\\list.txt";
    (void)s.main.chkLoggen.set(1);
    s.lists.gJoker = '*';
    s.lists.extensions = {kTxtMarked, kHtm};
    ASSERT_TRUE(WriteInitFile(s));
    EXPECT_EQ(disk.contents("/data/Init.dat"),
              "C:\\Data\\in\r\nC:\\Data\\out\r\nC:\\Data\\list.txt\r\nlog=1\r\nsep=|\r\n"
              "jok=*\r\n1.txt\r\n0.htm\r\n");
}

// A wildcard of 0 is written as a real NUL byte after "jok=". The expected text therefore needs
// the s suffix: as a plain C string it would end at that byte and lose the last line end.
TEST_F(SettingsFileTest, WritesTheDefaultsAndTheNulWildcard) {
    s.lists.gSeparator.clear();
    ASSERT_TRUE(WriteInitFile(s));
    // The writer puts the default bar into the session too, not just into the file.
    EXPECT_EQ(s.lists.gSeparator, "|");
    EXPECT_EQ(disk.contents("/data/Init.dat"), "\r\n\r\n\r\nlog=0\r\nsep=|\r\njok=\0\r\n"s);
}

// The check box state is written as its number, so the grayed state gives "log=2". An extension
// without text leaves its mark alone on the line, and a separator may be longer than one
// character.
TEST_F(SettingsFileTest, WritesGrayedMultiCharacterAndNonAsciiValuesAsTheyAre) {
    s.main.sourcePath = "/mnt/données";
    (void)s.main.chkLoggen.set(2);
    s.lists.gSeparator = "->";
    s.lists.extensions = {{"", true}, {".ÿ", false}};
    ASSERT_TRUE(WriteInitFile(s));
    // The literal is split after \xA9 because a hex escape takes in every hex digit that follows,
    // and the "e" of "es" is one.
    EXPECT_EQ(disk.contents("/data/Init.dat"),
              "/mnt/donn\xC3\xA9"
              "es\r\n\r\n\r\nlog=2\r\nsep=->\r\njok=\0\r\n1\r\n0.\xC3\xBF\r\n"s);
}

// While the program is ending the writer reports success without touching the disk, so a true
// result does not prove that a file was written. The empty separator is still replaced by the bar.
TEST_F(SettingsFileTest, WritesNothingWhileEnding) {
    disk.addFile("/data/Init.dat", "old");
    s.lists.gSeparator.clear();
    s.Beeindigd = true;
    EXPECT_TRUE(WriteInitFile(s));
    EXPECT_EQ(s.lists.gSeparator, "|");
    EXPECT_EQ(disk.contents("/data/Init.dat"), "old");
}

TEST_F(SettingsFileTest, AFailedWriteLeavesTheOldFileWhole) {
    disk.addFile("/data/Init.dat", "old settings");
    // Leaves 10 free bytes, fewer than the 26 of the source path alone, so the write fails
    // partway. The old file can only survive this if the new text is complete before it takes the
    // old one's place.
    disk.setCapacity(disk.usedBytes() + 10);
    s.main.sourcePath = "/a/long/enough/source/path";
    EXPECT_FALSE(WriteInitFile(s));
    EXPECT_EQ(disk.contents("/data/Init.dat"), "old settings");
    EXPECT_EQ(disk.dump("/data"), "f Init.dat\n");  // no temporary file left
}

// The caller learns of the failure from the returned status alone; the writer itself puts no
// message on the view.
TEST_F(SettingsFileTest, AFolderThatCanNotBeWrittenFailsQuietly) {
    s.io.dataFolder = "/no/such/folder";
    EXPECT_FALSE(WriteInitFile(s));
    EXPECT_THAT(view.questions, IsEmpty());
}

// The session's writer goes by the data folder and ignores gInitFile, so a run started with a
// settings file of its own never overwrites that file.
TEST_F(SettingsFileTest, WritesToTheDataFolderAlsoAfterACommandLineRun) {
    disk.addFile("/cfg/other.dat", "untouched");
    s.startUp.CommandLine_SET = true;
    s.startUp.gInitFile = "/cfg/other.dat";
    ASSERT_TRUE(WriteInitFile(s));
    EXPECT_TRUE(disk.has("/data/Init.dat"));
    EXPECT_EQ(disk.contents("/cfg/other.dat"), "untouched");
}

TEST_F(SettingsFileTest, TheDataFolderAtTheRootGivesOneSeparator) {
    s.io.dataFolder = "/";
    EXPECT_EQ(initFilePath(s), "/Init.dat");
    s.io.dataFolder = "/data";
    EXPECT_EQ(initFilePath(s), "/data/Init.dat");
}

// Works on a Settings value without a session. The text read is not in its final form: 2.5 rounds
// to 2, and "1.doc" stands after the empty line that ends the list. The copy therefore differs
// from the first file, yet reads back as an equal value.
TEST_F(SettingsFileTest, TheFileIsReadAndWrittenAsAValue) {
    disk.addFolder("/cfg");
    disk.addFile("/cfg/run.dat", crlfLines({"/in", "/out", "/l.txt", "log=2.5", "sep=->", "jok=#",
                                            "1.txt", "0.htm", "", "1.doc"}));
    const SettingsRead read = ReadInitFile(disk, "/cfg/run.dat");
    ASSERT_TRUE(read.found);
    ASSERT_TRUE(read.settings);
    const Settings& got = *read.settings;
    EXPECT_EQ(got.source, "/in");
    EXPECT_EQ(got.target, "/out");
    EXPECT_EQ(got.listFile, "/l.txt");
    EXPECT_EQ(got.logging, 2);
    EXPECT_EQ(got.separator, "->");
    EXPECT_EQ(got.joker, '#');
    EXPECT_THAT(got.extensions, ElementsAre(kTxtMarked, kHtm));

    ASSERT_TRUE(WriteInitFile(disk, "/cfg/copy.dat", got));
    EXPECT_EQ(disk.contents("/cfg/copy.dat"),
              crlfLines({"/in", "/out", "/l.txt", "log=2", "sep=->", "jok=#", "1.txt", "0.htm"}));
    EXPECT_EQ(*ReadInitFile(disk, "/cfg/copy.dat").settings, got);

    // A line that is not there gives no value, which is something else than an empty line. The
    // difference matters when the settings are applied, as a path without a value leaves the
    // session's path alone.
    disk.addFile("/cfg/two.dat", "/in\r\n/out\r\n");
    const SettingsRead two = ReadInitFile(disk, "/cfg/two.dat");
    ASSERT_TRUE(two.settings);
    EXPECT_EQ(two.settings->target, "/out");
    EXPECT_EQ(two.settings->listFile, std::nullopt);  // applying it leaves the value

    // A folder in the file's place also counts as not found. Callers that must tell it from a
    // missing file have to look at the kind of the error.
    const struct {
        const char* path;
        IoError::Kind kind;
    } none[] = {{"/cfg/none.dat", IoError::Kind::NotFound}, {"/cfg", IoError::Kind::IsAFolder}};
    for (const auto& c : none) {
        SCOPED_TRACE(c.path);
        const SettingsRead r = ReadInitFile(disk, c.path);
        EXPECT_FALSE(r.found);
        ASSERT_FALSE(r.settings);
        EXPECT_EQ(r.settings.error().kind, c.kind);
    }
}

// Follows one file through everything it feeds: the session, the fields and labels of the main
// window, and the options. The selected count takes in marked entries only, so "1.txt" and "0.htm"
// give 1 of 2, and the label lists just ".txt".
TEST_F(SettingsFileTest, ReadsTheExampleFile) {
    initDat({"1.txt", "0.htm"});
    applyInitFile(s, options);
    EXPECT_EQ(s.main.sourcePath, "/in");
    EXPECT_EQ(s.main.targetPath, "/out");
    EXPECT_EQ(view.pathFields[Field::Source], "/in");
    EXPECT_EQ(view.pathFields[Field::Target], "/out");
    EXPECT_EQ(view.controls.goCaption, kGoChanged);
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/list.txt");
    EXPECT_EQ(s.main.chkLoggen.value(), 1);
    EXPECT_EQ(s.main.LogStatus, "Logging: enabled");
    EXPECT_EQ(options.chkLoggenTooltip, "/data/Quillmask.log");
    EXPECT_EQ(s.lists.gSeparator, "|");
    EXPECT_EQ(s.lists.gJoker, '*');
    EXPECT_THAT(s.lists.extensions, ElementsAre(kTxtMarked, kHtm));
    EXPECT_EQ(s.lists.N_Extension_Selected, 1);
    EXPECT_EQ(s.lists.N_Extension_Total, 2);
    EXPECT_EQ(s.main.lblExtensions, ".txt");
    EXPECT_EQ(view.label(Label::Extensions), ".txt");
    // A row of spaces, not an empty text, shows that the reading got to its end. When there is no
    // file this label stays "".
    EXPECT_EQ(view.label(Label::Files), "            ");
    EXPECT_EQ(options.ListBoxCount, 2);
    EXPECT_FALSE(s.startUp.ReadingInitFile);
    // Stays false because this flag stands for a file named on the command line, not for the data
    // folder's own.
    EXPECT_FALSE(s.startUp.InitFile_SET);
    EXPECT_FALSE(s.Beeindigd);
}

TEST_F(SettingsFileTest, WrittenSettingsReadBackTheSame) {
    s.main.sourcePath = "/src dir/é";
    s.main.targetPath = "/out";
    // No such file is on the disk, so applying the settings keeps this path but imports nothing.
    s.editor.SubstitutieFile = "/data/none.txt";
    (void)s.main.chkLoggen.set(1);
    s.lists.gSeparator = "=>";
    s.lists.gJoker = '#';
    s.lists.extensions = {kTxtMarked, kHtm, {".xml", true}};
    ASSERT_TRUE(WriteInitFile(s));

    // The second session has a view of its own and shares the disk with the first, so the values
    // it ends up with can only have come from the file.
    FakeMainView view2;
    SessionServices io = services();
    io.view = &view2;
    Session t(io);
    applyInitFile(t, options);
    EXPECT_EQ(t.main.sourcePath, s.main.sourcePath);
    EXPECT_EQ(t.main.targetPath, s.main.targetPath);
    EXPECT_EQ(t.editor.SubstitutieFile, s.editor.SubstitutieFile);
    EXPECT_EQ(t.main.chkLoggen.value(), 1);
    EXPECT_EQ(t.lists.gSeparator, "=>");
    EXPECT_EQ(t.lists.gJoker, '#');
    EXPECT_EQ(t.lists.extensions, s.lists.extensions);
    EXPECT_EQ(t.main.lblExtensions, ".txt.xml");
}

TEST_F(SettingsFileTest, ANulWildcardReadsBackAsNone) {
    s.lists.gJoker = 0;
    ASSERT_TRUE(WriteInitFile(s));
    // Changed after the write, so that the 0 found below must come from the NUL byte in the file
    // and not from what the session still held.
    s.lists.gJoker = '*';
    applyInitFile(s, options);
    EXPECT_EQ(s.lists.gJoker, 0);
}

// One odd file, and what reading it must give.
struct OddFile {
    const char* name;
    std::string text;
    // Run after the settings are applied, on a session made for this case alone.
    std::function<void(const Session&)> check;
};

// The third line is left empty so that no list is imported. The log, separator and wildcard lines
// are passed whole, because some cases leave out the "=". The extension lines must bring their own
// line ends.
std::string withLines(std::string_view log, std::string_view sep, std::string_view jok,
                      std::string_view extensionLines = "") {
    return "/in\r\n/out\r\n\r\n" + std::string(log) + "\r\n" + std::string(sep) + "\r\n" +
           std::string(jok) + "\r\n" + std::string(extensionLines);
}

// A value starts after the first "=", so "sep==" gives "=", and a line without one counts as a
// whole, so "jok" gives 'j'. The wildcard is the first byte of its value if that is ASCII, else 0.
// In an extension line the first character, even one of several bytes, is the mark, and any mark
// but 0 selects.
TEST_F(SettingsFileTest, ReadsOddLinesAsTheRulesSay) {
    const std::string six = withLines("log=1", "sep=|", "jok=*");
    // A whole file, whatever its line ends.
    const auto everyLineRead = [](const Session& t) {
        EXPECT_EQ(t.main.targetPath, "/out");
        EXPECT_EQ(t.editor.SubstitutieFile, "/l.txt");
        EXPECT_TRUE(t.main.chkLoggen.checked());
        EXPECT_EQ(t.lists.gSeparator, "->");
        EXPECT_EQ(t.lists.gJoker, '*');
        EXPECT_THAT(t.lists.extensions, ElementsAre(kTxtMarked, kHtm));
    };
    const OddFile cases[] = {
        {"six lines only", six,
         [this](const Session& t) {
             EXPECT_THAT(t.lists.extensions, IsEmpty());
             EXPECT_EQ(options.ListBoxCount, 0);
             EXPECT_EQ(t.lists.N_Extension_Total, 0);
         }},
        {"an empty line ends the list", six + "1.txt\r\n\r\n1.htm\r\n",
         [](const Session& t) { EXPECT_THAT(t.lists.extensions, ElementsAre(kTxtMarked)); }},
        {"1 alone", six + "1\r\n",
         [](const Session& t) {
             EXPECT_THAT(t.lists.extensions, ElementsAre(ExtensionEntry{"", true}));
             EXPECT_EQ(t.lists.N_Extension_Selected, 1);
         }},
        {"a letter as mark", six + "x.doc\r\n0.htm\r\n",
         [](const Session& t) {
             EXPECT_THAT(t.lists.extensions, ElementsAre(ExtensionEntry{".doc", true}, kHtm));
         }},
        {"a multi-byte mark", six + "\xC3\xA9.doc\r\n",
         [](const Session& t) {
             EXPECT_THAT(t.lists.extensions, ElementsAre(ExtensionEntry{".doc", true}));
         }},
        {"0 alone", six + "0\r\n",
         [](const Session& t) {
             EXPECT_THAT(t.lists.extensions, ElementsAre(ExtensionEntry{"", false}));
             EXPECT_EQ(t.lists.N_Extension_Selected, 0);
             EXPECT_EQ(t.lists.N_Extension_Total, 1);
         }},
        {"no line end at the end", six + "1.txt",
         [](const Session& t) { EXPECT_THAT(t.lists.extensions, ElementsAre(kTxtMarked)); }},
        {"sep= empty", withLines("log=1", "sep=", "jok=*"),
         [](const Session& t) { EXPECT_EQ(t.lists.gSeparator, ""); }},
        {"sep==", withLines("log=1", "sep==", "jok=*"),
         [](const Session& t) { EXPECT_EQ(t.lists.gSeparator, "="); }},
        {"sep without =", withLines("log=1", "->", "jok=*"),
         [](const Session& t) { EXPECT_EQ(t.lists.gSeparator, "->"); }},
        {"jok= empty", withLines("log=1", "sep=|", "jok="),
         [](const Session& t) { EXPECT_EQ(t.lists.gJoker, 0); }},
        {"jok with two characters", withLines("log=1", "sep=|", "jok=#*"),
         [](const Session& t) { EXPECT_EQ(t.lists.gJoker, '#'); }},
        {"jok==", withLines("log=1", "sep=|", "jok=="),
         [](const Session& t) { EXPECT_EQ(t.lists.gJoker, '='); }},
        {"jok without =", withLines("log=1", "sep=|", "jok"),
         [](const Session& t) { EXPECT_EQ(t.lists.gJoker, 'j'); }},
        {"jok multi-byte", withLines("log=1", "sep=|", "jok=\xC3\xA9"),
         [](const Session& t) { EXPECT_EQ(t.lists.gJoker, 0); }},
        {"jok high byte", withLines("log=1", "sep=|", "jok=\x80"),
         [](const Session& t) { EXPECT_EQ(t.lists.gJoker, 0); }},
        {"jok tab", withLines("log=1", "sep=|", "jok=\t"),
         [](const Session& t) { EXPECT_EQ(t.lists.gJoker, '\t'); }},
        {"LF only", "/in\n/out\n/l.txt\nlog=1\nsep=->\njok=*\n1.txt\n0.htm\n", everyLineRead},
        {"CR only", "/in\r/out\r/l.txt\rlog=1\rsep=->\rjok=*\r1.txt\r0.htm\r", everyLineRead},
        {"CR only, empty line ends the list", "/in\r/out\r\rlog=1\rsep=|\rjok=*\r1.txt\r\r1.htm\r",
         [](const Session& t) { EXPECT_THAT(t.lists.extensions, ElementsAre(kTxtMarked)); }},
    };
    for (const OddFile& c : cases) {
        SCOPED_TRACE(c.name);
        // A disk, a view and a session for each case, since the reader adds extensions to those
        // already there and one case would otherwise leak into the next.
        MemoryDisk d;
        d.addFile("/data/Init.dat", c.text);
        FakeMainView v;
        SessionServices io = services();
        io.disk = &d;
        io.view = &v;
        Session t(io);
        // Starts from the bar so that the case with an empty "sep=" proves that the reader clears
        // the separator.
        t.lists.gSeparator.assign(1, '|');
        applyInitFile(t, options);
        EXPECT_EQ(t.main.sourcePath, "/in");
        c.check(t);
    }
}

struct LogCase {
    std::string line;
    int value;
};

// The number at the start of the value is taken and the rest ignored, so "1abc" gives 1 and "1=2"
// gives 1. It is then rounded, with halves going to the even side: 0.5 to 0, 1.5 and 2.5 both to
// 2. A result outside 0 to 2, such as 3 or -1, gives 0, as does a value without a number or one
// too large, like 1e999.
TEST_F(SettingsFileTest, TheLogLineIsANumberRoundedHalfToEven) {
    const LogCase cases[] = {
        {"log=1", 1},     {"log=0", 0},   {"log=0.5", 0},  {"log=1.5", 2},    {"log=2.5", 2},
        {"log=0.51", 1},  {"log=2", 2},   {"log=3", 0},    {"log=-1", 0},     {"log=-0.5", 0},
        {"log=", 0},      {"log=abc", 0}, {"log=1abc", 1}, {"log= 1", 1},     {"log=1e0", 1},
        {"log=.6", 1},    {"1", 1},       {"log", 0},      {"x=y=1", 0},      {"log=1=2", 1},
        {"log=1e999", 0}, {"log=+1", 1},  {"log=1.", 1},   {"log=2.5e-1", 0},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.line);
        MemoryDisk d;
        d.addFile("/data/Init.dat", withLines(c.line, "sep=|", "jok=*"));
        SessionServices io = services();
        io.disk = &d;
        Session t(io);
        (void)t.main.chkLoggen.set(1);  // a refused value must uncheck
        applyInitFile(t, options);
        EXPECT_EQ(t.main.chkLoggen.value(), c.value);
        // Logging is on for exactly 1. The grayed state 2 is kept as the value but counts as
        // disabled, in the status and in the tooltip.
        EXPECT_EQ(t.main.LogStatus, c.value == 1 ? "Logging: enabled" : "Logging: disabled");
        EXPECT_EQ(options.chkLoggenTooltip,
                  c.value == 1 ? "/data/Quillmask.log" : "Logging disabled");
    }
}

// The two kinds of settings differ here. A path whose line is missing keeps what the session had,
// while log, separator and wildcard go back to 0, "" and 0.
TEST_F(SettingsFileTest, MissingLinesReadAsFailedReads) {
    s.main.sourcePath = "/kept-source";
    s.main.targetPath = "/kept-target";
    s.editor.SubstitutieFile = "/kept.txt";
    (void)s.main.chkLoggen.set(1);
    s.lists.gJoker = '*';
    disk.addFile("/data/Init.dat", "/in\r\n");
    applyInitFile(s, options);
    EXPECT_EQ(s.main.sourcePath, "/in");
    EXPECT_EQ(s.main.targetPath, "/kept-target");
    EXPECT_EQ(s.editor.SubstitutieFile, "/kept.txt");
    EXPECT_EQ(s.main.chkLoggen.value(), 0);
    EXPECT_EQ(s.main.LogStatus, "Logging: disabled");
    EXPECT_EQ(s.lists.gSeparator, "");
    EXPECT_EQ(s.lists.gJoker, 0);
    EXPECT_THAT(s.lists.extensions, IsEmpty());
    EXPECT_EQ(view.label(Label::Files), "            ");
    EXPECT_FALSE(s.startUp.ReadingInitFile);
}

// An empty file is still a file: the reading takes place and clears the separator, where a missing
// file would leave the bar.
TEST_F(SettingsFileTest, AnEmptyFileReadsAsAllReadsFailed) {
    s.main.sourcePath = "/kept";
    disk.addFile("/data/Init.dat", "");
    applyInitFile(s, options);
    EXPECT_EQ(s.main.sourcePath, "/kept");
    EXPECT_EQ(s.main.LogStatus, "Logging: disabled");
    EXPECT_EQ(s.lists.gSeparator, "");
    EXPECT_EQ(s.lists.gJoker, 0);
}

// With no file in the data folder, applying is a plain no-op, as on a first start. The empty
// status text and the empty label show that not even the display is refreshed.
TEST_F(SettingsFileTest, WithoutInitDatNothingChanges) {
    applyInitFile(s, options);
    EXPECT_EQ(s.lists.gSeparator, "|");
    EXPECT_EQ(s.lists.gJoker, 0);
    EXPECT_EQ(s.main.LogStatus, "");
    EXPECT_EQ(s.main.chkLoggen.value(), 0);
    EXPECT_EQ(options.ListBoxCount, 0);
    EXPECT_EQ(view.label(Label::Files), "");
    EXPECT_THAT(view.pathFields, IsEmpty());
    EXPECT_FALSE(s.startUp.ReadingInitFile);
    EXPECT_FALSE(s.Beeindigd);
}

// Extensions, counts and label all grow from what they were: 1 selected plus 1 gives 2, and 1 in
// total plus 2 gives 3. A caller that wants just the file's extensions must empty all of these
// first.
TEST_F(SettingsFileTest, TheReaderAddsToWhatIsThere) {
    s.lists.extensions = {{".xml", true}};
    s.lists.N_Extension_Selected = 1;
    s.lists.N_Extension_Total = 1;
    s.main.lblExtensions = ".xml";
    initDat({"1.txt", "0.htm"});
    applyInitFile(s, options);
    EXPECT_THAT(s.lists.extensions, ElementsAre(ExtensionEntry{".xml", true}, kTxtMarked, kHtm));
    EXPECT_EQ(s.lists.N_Extension_Selected, 2);
    EXPECT_EQ(s.lists.N_Extension_Total, 3);
    EXPECT_EQ(s.main.lblExtensions, ".xml.txt");
    EXPECT_EQ(options.ListBoxCount, 3);
}

TEST_F(SettingsFileTest, AMissingCommandLineFileIsLoggedAndEndsTheProgram) {
    s.startUp.CommandLine_SET = true;
    s.startUp.gInitFile = "/cfg/missing.dat";
    initDat();  // the data folder's file is not read instead
    applyInitFile(s, options);
    EXPECT_TRUE(s.Beeindigd);
    // The log is switched on by the failure itself. No settings were read that could have done so,
    // and without it the reason for the end would be lost.
    EXPECT_TRUE(s.main.Log_SET);
    EXPECT_FALSE(s.startUp.InitFile_SET);
    EXPECT_FALSE(s.startUp.ReadingInitFile);
    EXPECT_EQ(s.main.sourcePath, "");
    // The log goes to the data folder, not next to the settings file that was asked for.
    EXPECT_EQ(disk.contents("/data/Quillmask.log"),
              "\"22:13:20 Initialisatiebestand bestaat niet: /cfg/missing.dat\"\r\n");
}

// The returned text is the reason for ending, and it is empty when the session can go on. A folder
// gets the message for an unreadable file, with the system's reason added, and not the one for a
// missing file.
TEST_F(SettingsFileTest, ACommandLineFolderIsAFileThatCanNotBeRead) {
    disk.addFolder("/cfg/run.dat");
    s.startUp.CommandLine_SET = true;
    s.startUp.gInitFile = "/cfg/run.dat";
    EXPECT_EQ(applyInitFile(s, options),
              "Initialisatiebestand kan niet worden gelezen: /cfg/run.dat: Is a directory");
    EXPECT_TRUE(s.Beeindigd);
}

// Both files exist and differ in every setting checked, so a mix of the two would show: "1.htm"
// from the data folder must not turn up among the extensions.
TEST_F(SettingsFileTest, AnExistingCommandLineFileIsReadInstead) {
    initDat({"1.htm"});
    disk.addFile("/cfg/names.txt", "Jan;X\r\n");
    disk.addFile("/cfg/run.dat",
                 crlfLines({"/a", "/b", "/cfg/names.txt", "log=0", "sep=;", "jok=?", "1.txt"}));
    s.startUp.CommandLine_SET = true;
    s.startUp.gInitFile = "/cfg/run.dat";
    applyInitFile(s, options);
    // Set once the named file has been read with success; the failing starts leave it false.
    EXPECT_TRUE(s.startUp.InitFile_SET);
    EXPECT_FALSE(s.Beeindigd);
    EXPECT_FALSE(s.main.Log_SET);
    EXPECT_EQ(s.main.sourcePath, "/a");
    EXPECT_EQ(s.lists.gSeparator, ";");
    EXPECT_EQ(s.lists.gJoker, '?');
    EXPECT_THAT(s.lists.extensions, ElementsAre(kTxtMarked));
}

// The link makes the order visible. The folder of "/ln/run.dat" is first resolved to "/cfg/run",
// and only then does "../out" become "/cfg/out"; working on the text of the link would have given
// "/out".
TEST_F(SettingsFileTest, PathsOfACommandLineFileAreRelativeToItsFolder) {
    disk.addFolder("/cfg/run");
    disk.addFile("/cfg/run/names.txt", "Jan|Piet\r\n");
    disk.addSymlink("/ln", "/cfg/run");
    disk.addFile("/cfg/run/run.dat",
                 crlfLines({"in", "../out", "names.txt", "log=0", "sep=|", "jok=*", "1.txt"}));
    s.startUp.CommandLine_SET = true;
    s.startUp.gInitFile = "/ln/run.dat";  // the folder with its links resolved
    applyInitFile(s, options);
    EXPECT_TRUE(s.startUp.InitFile_SET);
    EXPECT_EQ(s.main.sourcePath, "/cfg/run/in");
    EXPECT_EQ(s.main.targetPath, "/cfg/out");
    EXPECT_EQ(s.editor.SubstitutieFile, "/cfg/run/names.txt");
    EXPECT_EQ(s.editor.rows.front().left, "Jan");  // the list was found there

    // The data folder's own Init.dat keeps its paths as they are.
    Session window(services());
    // This session has no command line flag set, so the same relative paths must pass through
    // unchanged.
    disk.addFile("/data/Init.dat", crlfLines({"in", "../out", "names.txt", "log=0"}));
    applyInitFile(window, options);
    EXPECT_EQ(window.main.sourcePath, "in");
    EXPECT_EQ(window.main.targetPath, "../out");
    EXPECT_EQ(window.editor.SubstitutieFile, "names.txt");
}

// A disk on which one file exists but can't be read.
class UnreadableFileDisk : public MemoryDisk {
  public:
    std::string unreadable;
    // Refuses just the opening, and only for exactly this path text. The file is still on the disk
    // for everything else, which makes it unreadable rather than missing.
    Result<std::unique_ptr<InputFile>> openRead(const std::string& path) override {
        if (path == unreadable)
            return IoError{IoError::Kind::PermissionDenied, 13, "Permission denied"};
        return MemoryDisk::openRead(path);
    }
};

TEST_F(SettingsFileTest, ACommandLineFileThatCanNotBeReadEndsTheProgram) {
    UnreadableFileDisk d;
    d.addFile("/cfg/run.dat", "/a\r\n");
    // The log file needs its folder, and this disk starts without the one of the fixture.
    d.addFolder("/data");
    d.unreadable = "/cfg/run.dat";
    s.io.disk = &d;
    s.startUp.CommandLine_SET = true;
    s.startUp.gInitFile = "/cfg/run.dat";
    applyInitFile(s, options);
    EXPECT_TRUE(s.Beeindigd);
    EXPECT_FALSE(s.startUp.InitFile_SET);
    EXPECT_FALSE(s.startUp.ReadingInitFile);
    EXPECT_EQ(d.contents("/data/Quillmask.log"),
              "\"22:13:20 Initialisatiebestand kan niet worden gelezen: /cfg/run.dat: Permission "
              "denied\"\r\n");
}

// Outside an unattended start an unreadable file does not end the program. It acts like an empty
// one: log, separator and wildcard are reset, and none of the values in the file reach the
// session.
TEST_F(SettingsFileTest, ADefaultFileThatCanNotBeReadReadsAsAllReadsFailed) {
    UnreadableFileDisk d;
    d.addFile("/data/Init.dat", crlfLines({"/a", "/b", "", "log=1", "sep=;", "jok=?"}));
    d.unreadable = "/data/Init.dat";
    s.io.disk = &d;
    s.lists.gJoker = '*';
    applyInitFile(s, options);
    EXPECT_FALSE(s.Beeindigd);
    EXPECT_EQ(s.main.sourcePath, "");
    EXPECT_EQ(s.main.LogStatus, "Logging: disabled");
    EXPECT_EQ(s.lists.gSeparator, "");
    EXPECT_EQ(s.lists.gJoker, 0);
}

// Paths and texts are bytes: what the file holds, UTF-8 or not, is what is
// used, and what is written back.
TEST_F(SettingsFileTest, PathsAndTextsKeepTheirBytes) {
    const struct {
        const char* name;
        std::string source, target, list, extension;
    } cases[] = {
        {"a Latin-1 byte", "/in/Jos\xe9", "/out\xff", "/l\xe9.txt", "1.t\xe9t"},
        {"stray continuations", "/\x80\xbf", "/o\x80", "/\xbf.txt", "1.\x80"},
        {"a sequence cut short", "/in\xe2\x82", "/out\xc3", "/l\xf0\x9f.txt", "1.\xe2\x82"},
        {"overlong and surrogate forms", "/\xc0\xaf", "/\xed\xa0\x80", "/\xe0\x80\xaf",
         "1.\xc0\xaf"},
        {"valid UTF-8 beside them", "/donn\xc3\xa9\xff", "/\xe2\x82\xac\x80", "/l.txt",
         "1.\xc3\xa9\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is built in exactly the form the writer uses, so the same text can serve as
        // input and as the expected output. The separator is a lone byte that is not valid UTF-8
        // either.
        const std::string file =
            crlfLines({c.source, c.target, c.list, "log=1", "sep=\xa7", "jok=*", c.extension});
        MemoryDisk d;
        d.addFile("/data/Init.dat", file);
        FakeMainView v;
        SessionServices io = services();
        io.disk = &d;
        io.view = &v;
        Session t(io);
        applyInitFile(t, options);
        EXPECT_EQ(t.main.sourcePath, c.source);
        EXPECT_EQ(t.main.targetPath, c.target);
        EXPECT_EQ(v.pathFields[Field::Source], c.source);
        EXPECT_EQ(t.editor.SubstitutieFile, c.list);
        EXPECT_EQ(t.lists.gSeparator, "\xa7");
        // The first character is the mark, so the extension's own bytes start at index 1.
        EXPECT_THAT(t.lists.extensions, ElementsAre(ExtensionEntry{c.extension.substr(1), true}));
        ASSERT_TRUE(WriteInitFile(t));
        EXPECT_TRUE(d.contents("/data/Init.dat") == file) << "written back unchanged";
    }
}

// A line over 64 KB ends an unattended start as a file that can't be read
// does; in the data folder's Init.dat it is told and nothing of the file is
// used. Lines up to 64 KB are read.
TEST_F(SettingsFileTest, ALineOver64KBIsRefused) {
    const std::string quoted = "\"" + std::string(200, 'x') + "\"...";
    // Pads one line, counted from 1, to the given number of bytes without its line end. The length
    // must not be below what the line already holds, because the subtraction is unsigned.
    auto fileWith = [](size_t lineNumber, size_t length) {
        std::vector<std::string> lines = {"/in",   "/out",  "/l.txt", "log=1",
                                          "sep=|", "jok=*", "1.txt"};
        std::string& l = lines[lineNumber - 1];
        l += std::string(length - l.size(), 'x');
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        return text;
    };
    const struct {
        const char* name;
        size_t line, length;
        bool refused;
    } cases[] = {
        {"a source line just below", 1, kMaxLineBytes - 1, false},
        {"a source line at the limit", 1, kMaxLineBytes, false},
        {"a source line above", 1, kMaxLineBytes + 1, true},
        {"a separator line above", 5, kMaxLineBytes + 1, true},
        {"an extension line at the limit", 7, kMaxLineBytes, false},
        {"an extension line above", 7, kMaxLineBytes + 1, true},
        {"a line of a megabyte", 3, 1 << 20, true},
    };
    for (const auto& c : cases) {
        for (const bool commandLine : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (commandLine ? ", named with -if" : ", Init.dat"));
            const std::string path = commandLine ? "/cfg/run.dat" : "/data/Init.dat";
            const std::string text = fileWith(c.line, c.length);
            MemoryDisk d;
            d.addFolder("/data");
            d.addFile("/l.txt", "Jan|X\r\n");
            d.addFile(path, text);
            FakeMainView v;
            SessionServices io = services();
            io.disk = &d;
            io.view = &v;
            Session t(io);
            t.startUp.CommandLine_SET = commandLine;
            t.startUp.gInitFile = path;
            // A value the file does not contain, so that it tells afterwards whether anything of
            // the file was used.
            t.main.sourcePath = "/kept";
            const std::string ended = applyInitFile(t, options);
            // What stands on the refused line, up to its first 200 bytes.
            size_t at = 0;
            for (size_t n = 1; n < c.line; ++n) at = text.find("\r\n", at) + 2;
            const std::string reason = "line " + std::to_string(c.line) +
                                       " is longer than 65536 bytes: \"" + text.substr(at, 200) +
                                       "\"...";
            if (!c.refused) {
                EXPECT_EQ(ended, "");
                EXPECT_FALSE(t.Beeindigd);
                EXPECT_THAT(v.questions, IsEmpty());
                EXPECT_NE(t.main.sourcePath, "/kept");
                EXPECT_EQ(t.lists.extensions.size(), 1u);
            } else if (commandLine) {
                // The same text is returned and logged. The log adds the time and the quotes
                // around it.
                const std::string logged =
                    "Initialisatiebestand kan niet worden gelezen: /cfg/run.dat: " + reason;
                EXPECT_EQ(ended, logged);
                EXPECT_TRUE(t.Beeindigd);
                EXPECT_FALSE(t.startUp.InitFile_SET);
                EXPECT_EQ(t.main.sourcePath, "/kept");
                EXPECT_EQ(d.contents("/data/Quillmask.log"), "\"22:13:20 " + logged + "\"\r\n");
            } else {
                // Nothing is returned, as the session goes on; the user gets one message with the
                // path, the reason and what it means.
                EXPECT_EQ(ended, "");
                EXPECT_FALSE(t.Beeindigd);
                ASSERT_EQ(v.questions.size(), 1u);
                EXPECT_EQ(v.questions[0].text,
                          "/data/Init.dat\r\n" + reason + "\r\nThe settings were not read.");
                EXPECT_EQ(v.questions[0].icon, Icon::Critical);
                // As a file that can't be read: nothing of it is used.
                EXPECT_EQ(t.main.sourcePath, "/kept");
                EXPECT_THAT(t.lists.extensions, IsEmpty());
                EXPECT_EQ(t.main.LogStatus, "Logging: disabled");
                EXPECT_TRUE(d.contents(path) == text) << "the file is left as it is";
            }
        }
    }
}

// Lines after the empty line that ends the extension list are never read, so
// a long line there is no reason to refuse the file.
TEST_F(SettingsFileTest, NothingAfterTheExtensionListIsRead) {
    initDat({"1.txt", "", std::string(kMaxLineBytes + 1, 'x')});
    applyInitFile(s, options);
    EXPECT_THAT(view.questions, IsEmpty());
    EXPECT_THAT(s.lists.extensions, ElementsAre(kTxtMarked));
}

// The writer keeps to the limit of the reader, so it can't produce a file that the next start
// would refuse. It checks before the old file is replaced.
TEST_F(SettingsFileTest, SettingsWithALineOver64KBAreNotWritten) {
    disk.addFile("/data/Init.dat", "old settings");
    // The slash makes this 65537 bytes, one over the limit, and the pop_back below brings it to
    // exactly 65536. The slash also counts among the 200 bytes quoted in the error, which leaves
    // 199 times "s".
    s.main.sourcePath = "/" + std::string(kMaxLineBytes, 's');
    const Status st = WriteInitFile(s);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().what,
              "line 1 is longer than 65536 bytes: \"/" + std::string(199, 's') + "\"...");
    EXPECT_EQ(disk.contents("/data/Init.dat"), "old settings");
    s.main.sourcePath.pop_back();  // at the limit
    EXPECT_TRUE(WriteInitFile(s));
}

// An unattended start never makes copies without the list it names: a list
// that can't be read ends it as a settings file that can't be read does.
TEST_F(SettingsFileTest, AnUnattendedStartEndsWhenItsListCanNotBeRead) {
    const std::string longLine = std::string(kMaxLineBytes + 1, 'J') + "|X";
    const struct {
        const char* name;
        std::string list;
        bool unreadable;
        std::string why;
    } cases[] = {
        {"a line over 64 KB", "a|b\r\n" + longLine + "\r\nc|d||\r\n", false,
         "line 2 is longer than 65536 bytes: \"" + std::string(200, 'J') + "\"..."},
        {"no permission", "a|b\r\n", true, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnreadableFileDisk d;
        d.addFolder("/data");
        d.addFile("/cfg/run.dat", crlfLines({"/in", "/out", "/lists/list.txt", "log=0", "sep=|",
                                             "jok=*", "1.txt"}));
        d.addFile("/lists/list.txt", c.list);
        // Set to the list and not to the settings file, which must be read first for the list to
        // be known at all.
        if (c.unreadable) d.unreadable = "/lists/list.txt";
        FakeMainView v;
        RecordingEditorView e;
        SessionServices io = services();
        io.disk = &d;
        io.view = &v;
        io.editor = &e;
        Session t(io);
        t.startUp.CommandLine_SET = true;
        t.startUp.gInitFile = "/cfg/run.dat";
        const std::string ended = applyInitFile(t, options);
        // The message names the list and its path, not the settings file, though the way the
        // program ends is the same.
        const std::string logged =
            "Substitutiebestand kan niet worden gelezen: /lists/list.txt: " + c.why;
        EXPECT_EQ(ended, logged);
        EXPECT_TRUE(t.Beeindigd);
        EXPECT_EQ(d.contents("/data/Quillmask.log"), "\"22:13:20 " + logged + "\"\r\n");
        // A single blank row is the empty editor. The line "a|b" before the long one is sound but
        // is not loaded either: a list is taken whole or not at all.
        EXPECT_EQ(t.editor.rows, (ReplacementRows{{}}));  // nothing loaded
        EXPECT_EQ(e.shown, 0);
        EXPECT_TRUE(d.contents("/lists/list.txt") == c.list);
    }
}

TEST_F(SettingsFileTest, ImportsAndAppliesTheNamedListWhileReading) {
    disk.addFile("/lists/list.txt", "a*b|c\r\nd|e||\r\n");
    bool readingDuringImport = false;
    // The flag is back to false once applyInitFile returns, so it has to be caught in the middle,
    // at the moment the import shows the editor.
    editor.onShow = [&] { readingDuringImport = s.startUp.ReadingInitFile; };
    initDat();
    applyInitFile(s, options);
    EXPECT_TRUE(readingDuringImport);
    // Separators at the end of a line are dropped: "d|e||" gives the pair "d" and "e".
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"a*b", "c"}, {"d", "e"}}));
    EXPECT_EQ(s.editor.table.N_Replacements, 2);
    EXPECT_THAT(s.editor.table.JokerLeft, ElementsAre(true, false));
    EXPECT_EQ(editor.hidden, 1);  // the editor's OK: the main window shows
    EXPECT_EQ(s.editor.SubstitutieFile, "/lists/list.txt");
}

// The separator stands on a later line than the list's path, so the import has to wait for it.
// Split at the bar, "a->b" would stay one piece instead of giving "a" and "b".
TEST_F(SettingsFileTest, TheListIsReadWithTheSeparatorOfTheFile) {
    disk.addFile("/lists/list.txt", "a->b\r\nc->d->->\r\n");
    disk.addFile("/data/Init.dat",
                 crlfLines({"/in", "/out", "/lists/list.txt", "log=0", "sep=->", "jok="}));
    applyInitFile(s, options);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"a", "b"}, {"c", "d"}}));
}

// The bar is used for reading the list only; the session keeps the empty separator that the file
// asked for.
TEST_F(SettingsFileTest, AnEmptySeparatorReadsTheListWithTheBar) {
    disk.addFile("/lists/list.txt", "a|b\r\nc|d||\r\n");
    disk.addFile("/data/Init.dat",
                 crlfLines({"/in", "/out", "/lists/list.txt", "log=0", "sep=", "jok="}));
    applyInitFile(s, options);
    EXPECT_EQ(s.lists.gSeparator, "");
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"a", "b"}, {"c", "d"}}));
}

// When the list named in the data folder's file is missing, the rows already in the editor stay,
// and they are not applied either: the table still counts 0 replacements although there is a row.
TEST_F(SettingsFileTest, AMissingListIsNotImportedNorApplied) {
    initDat();
    s.editor.rows = {{"x", "y"}};
    applyInitFile(s, options);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{"x", "y"}}));
    EXPECT_EQ(s.editor.table.N_Replacements, 0);
    EXPECT_EQ(editor.hidden, 0);
}

// Unlike a missing list, one that exists but fails to open does empty the editor, and the result
// is still applied. The count of 1 is the blank row that is left. The user gets one message, and
// the rest of the reading is finished.
TEST_F(SettingsFileTest, AListThatCanNotBeReadStillApplies) {
    UnreadableFileDisk d;
    d.addFile("/data/Init.dat",
              crlfLines({"/in", "/out", "/lists/list.txt", "log=0", "sep=|", "jok="}));
    d.addFile("/lists/list.txt", "a|b\r\n");
    d.unreadable = "/lists/list.txt";
    s.io.disk = &d;
    applyInitFile(s, options);
    EXPECT_EQ(s.editor.rows, (ReplacementRows{{}}));
    EXPECT_EQ(s.editor.table.N_Replacements, 1);
    EXPECT_EQ(editor.hidden, 1);
    EXPECT_EQ(view.label(Label::Files), "            ");  // reading goes on
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text,
              "The list could not be read from /lists/list.txt\r\nPermission denied");
    EXPECT_EQ(view.questions[0].icon, Icon::Critical);
}

}  // namespace
}  // namespace qm::testing
