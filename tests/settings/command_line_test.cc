/*
 * Drives the two stages of reading a command line, cutting the text into pieces and applying those
 * pieces to the session's start-up settings, and on its own the lookup that turns a settings file
 * name into a path. Most parsing tests go through parse(), which chains both stages with /prog as
 * the folder; a few hand over pieces directly to reach inputs that cutting would split. Problems
 * come back as a list of messages, so the tests check that list together with the fields that had
 * to change or stay.
 */
#include "settings/command_line.h"
#include "ui/session_settings.h"

#include <gmock/gmock.h>

#include "support/session_fixture.h"

namespace qm::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

struct SplitCase {
    std::string text;
    std::vector<std::string> pieces;
};

TEST(SplitCommandLineTest, CutsAtEveryBlankHyphen) {
    // A cut removes the blank and the hyphen together, so only the first piece can keep its
    // hyphen: "-if a.dat -dy 500" gives "-if a.dat" and "dy 500". One blank goes per cut, which is
    // why "a  -b" leaves "a " with a blank at its end.
    const SplitCase cases[] = {
        {"", {""}},
        {"-if a.dat", {"-if a.dat"}},
        {"-if a.dat -dy 500", {"-if a.dat", "dy 500"}},
        {"-if C:\\cfg\\Init.dat -dy 2000", {"-if C:\\cfg\\Init.dat", "dy 2000"}},
        {"-dy 2000 -if Init2.dat", {"-dy 2000", "if Init2.dat"}},
        {"-if C:\\My -Files\\Init.dat", {"-if C:\\My", "Files\\Init.dat"}},
        {"-if   a.dat", {"-if   a.dat"}},
        {"x -a -b", {"x", "a", "b"}},
        {"a -", {"a", ""}},
        // Nothing before the first " -": piece 1 is the whole text.
        {" -if a.dat", {" -if a.dat", "if a.dat"}},
        {" -", {" -", ""}},
        {"a  -b", {"a ", "b"}},
        {"a- b", {"a- b"}},
        {"-dy -5", {"-dy", "5"}},
    };
    // The quotes around the text keep leading and trailing blanks visible in a failure message.
    for (const SplitCase& c : cases)
        EXPECT_THAT(Split_CommandLine(c.text), ElementsAreArray(c.pieces)) << "'" << c.text << "'";
}

class ParseCommandLineTest : public SessionFixture {
  protected:
    // Init2.dat exists in /prog and a.dat does not, so the first resolves to a full path while the
    // second stays as it was written.
    ParseCommandLineTest() {
        disk.addFolder("/prog");
        disk.addFile("/prog/Init2.dat", "");
        s.startUp.StartDelay = 7;  // to see what is left alone
    }
    // Returns the problems found; an empty list means that no piece was refused.
    std::vector<std::string> parse(const std::string& text) {
        return Parse_CommandLine(s, Split_CommandLine(text), "/prog");
    }
};

// The expected state after parsing: an empty initFile means no -if took effect, and a startDelay
// of 7 means no -dy did.
struct ParseCase {
    std::string text;
    bool commandLineSet;
    std::string initFile;
    int startDelay;
};

TEST_F(ParseCommandLineTest, SetsTheSettingsFileAndTheDelay) {
    // CommandLine_SET follows -if alone, and the last of repeated switches wins. "-if sub
    // -dir/Init.dat" is cut into "-if sub" and "dir/Init.dat"; the second piece matches no switch
    // and is passed over without a problem. One blank after -if is dropped and the rest belong to
    // the name, whereas blanks around a number are ignored.
    const ParseCase cases[] = {
        {"", false, "", 7},
        {"-if a.dat -dy 500", true, "a.dat", 500},
        {"-if C:\\cfg\\Init.dat -dy 2000", true, "C:\\cfg\\Init.dat", 2000},
        {"-dy 2000 -if Init2.dat", true, "/prog/Init2.dat", 2000},
        {"-if /cfg/Init2.dat", true, "/cfg/Init2.dat", 7},
        {"-if sub -dir/Init.dat", true, "sub", 7},
        {"-if   a.dat", true, "  a.dat", 7},
        {"-dy 500", false, "", 500},
        {"-IF a.dat -DY 500", false, "", 7},
        {"if a.dat", true, "a.dat", 7},
        {"dy 300", false, "", 300},
        {"-if a.dat -if Init2.dat -dy 1 -dy 2", true, "/prog/Init2.dat", 2},
        {"-dy 32767", false, "", 32767},
        {"-dy +5", false, "", 5},
        {"-dy  500 ", false, "", 500},
        {"-dy 0", false, "", 0},
        {"-x -y", false, "", 7},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one session, so without this reset a value set by an earlier case could
        // pass for the result of a later one.
        s.startUp.CommandLine_SET = false;
        s.startUp.gInitFile.clear();
        s.startUp.StartDelay = 7;
        EXPECT_THAT(parse(c.text), IsEmpty());
        EXPECT_EQ(s.startUp.CommandLine_SET, c.commandLineSet);
        EXPECT_EQ(s.startUp.gInitFile, c.initFile);
        EXPECT_EQ(s.startUp.StartDelay, c.startDelay);
    }
}

TEST_F(ParseCommandLineTest, AnIfWithoutANameChangesNothingAndIsReported) {
    // In the last text the pieces are "-dy 5" and "if": the delay is good, so the single problem
    // comes from the bare "if".
    for (const char* text : {"-if", "-if ", "if", "-dy 5 -if"}) {
        SCOPED_TRACE(text);
        s.startUp.CommandLine_SET = false;
        s.startUp.gInitFile = "kept";
        const auto problems = parse(text);
        ASSERT_THAT(problems, SizeIs(1));
        EXPECT_EQ(problems[0], "-if needs the name of a settings file");
        EXPECT_FALSE(s.startUp.CommandLine_SET);
        EXPECT_EQ(s.startUp.gInitFile, "kept");
    }
}

// The second, nameless -if is reported but must not clear the name or the flag that the first one
// set.
TEST_F(ParseCommandLineTest, AnIfWithoutANameKeepsAnEarlierOne) {
    EXPECT_THAT(parse("-if a.dat -if"), SizeIs(1));
    EXPECT_TRUE(s.startUp.CommandLine_SET);
    EXPECT_EQ(s.startUp.gInitFile, "a.dat");
}

TEST_F(ParseCommandLineTest, ADelayThatIsNoSixteenBitWholeNumberChangesNothing) {
    // "-dy 1 2" holds no " -" and stays one piece, so its value is "1 2", which is no number. "-dy
    // -5" becomes "-dy" and "5": the first lacks its number and the second is no switch, giving
    // one problem and an unchanged delay.
    for (const char* text : {"-dy", "-dy ", "-dy abc", "-dy 32768", "-dy 99999999999", "-dy 1.5",
                             "-dy 12x", "-dy 1 2", "-dy +", "-dy -5"}) {
        SCOPED_TRACE(text);
        s.startUp.StartDelay = 7;
        const auto problems = parse(text);
        ASSERT_THAT(problems, SizeIs(1));
        EXPECT_THAT(problems[0], ::testing::StartsWith("-dy needs a whole number"));
        EXPECT_EQ(s.startUp.StartDelay, 7);
    }
    EXPECT_EQ(parse("-dy abc")[0],
              "-dy needs a whole number of milliseconds from -32768 to 32767, not 'abc'");
}

TEST_F(ParseCommandLineTest, TakesNegativeDelaysFromPiecesWithoutABlankBeforeTheirSign) {
    // Split_CommandLine cuts "-dy -5" before the sign; other fronts may hand pieces over.
    for (const auto& [piece, delay] : std::vector<std::pair<std::string, int>>{
             {"-dy -32768", -32768}, {"dy -1", -1}, {"-dy -0", 0}}) {
        // Each expected delay differs from the one before it, starting from 7, so a piece that had
        // no effect would show without a reset.
        EXPECT_THAT(Parse_CommandLine(s, {piece}, "/prog"), IsEmpty()) << piece;
        EXPECT_EQ(s.startUp.StartDelay, delay) << piece;
    }
    // One below the lowest value is refused, and a number may carry one sign at most.
    for (const char* piece : {"-dy -32769", "-dy +-5", "-dy --5", "-dy -+5", "-dy -"}) {
        s.startUp.StartDelay = 7;
        EXPECT_THAT(Parse_CommandLine(s, {piece}, "/prog"), SizeIs(1)) << piece;
        EXPECT_EQ(s.startUp.StartDelay, 7) << piece;
    }
}

TEST_F(ParseCommandLineTest, ASwitchWithoutABlankAfterItIsNeither) {
    // A piece that begins with a switch's letters is reported, unlike "-x", which is ignored. The
    // last text shows that this also holds once cutting has taken the hyphen: its second piece is
    // "dyx".
    for (const char* text : {"-dy500", "-ifa.dat", "-iffy", "x -dyx"}) {
        SCOPED_TRACE(text);
        s.startUp.StartDelay = 7;
        const auto problems = parse(text);
        ASSERT_THAT(problems, SizeIs(1));
        EXPECT_FALSE(s.startUp.CommandLine_SET);
        EXPECT_EQ(s.startUp.StartDelay, 7);
    }
    EXPECT_EQ(parse("-dy500")[0], "'-dy500': a blank must follow -dy");
    EXPECT_EQ(parse("-ifa.dat")[0], "'-ifa.dat': a blank must follow -if");
}

TEST_F(ParseCommandLineTest, EveryBadSwitchIsReportedAndTheGoodOnesStillCount) {
    // The four pieces are "-dy x", "if a.dat", "dy 9" and "if". The outer two are reported and the
    // inner two are applied, so an error does not stop the pieces after it.
    EXPECT_THAT(parse("-dy x -if a.dat -dy 9 -if"), SizeIs(2));
    EXPECT_TRUE(s.startUp.CommandLine_SET);
    EXPECT_EQ(s.startUp.gInitFile, "a.dat");
    EXPECT_EQ(s.startUp.StartDelay, 9);
}

TEST_F(ParseCommandLineTest, ResolvesAgainstTheFolderItIsGiven) {
    // /prog holds a file of the same name, so the result shows that the folder argument decides.
    disk.addFile("/data/Init2.dat", "");
    EXPECT_THAT(Parse_CommandLine(s, Split_CommandLine("-if Init2.dat"), "/data"), IsEmpty());
    EXPECT_EQ(s.startUp.gInitFile, "/data/Init2.dat");
}

// Starts without the Init2.dat that the parsing fixture adds; each test places the files it needs.
class ResolveInitFileTest : public SessionFixture {};

TEST_F(ResolveInitFileTest, FindsARelativeNameInTheFolderFirst) {
    disk.addFile("/prog/Init2.dat", "");
    disk.addFile("/prog/cfg/x.dat", "");
    EXPECT_EQ(Resolve_InitFile(disk, "/prog", "Init2.dat", kPosixPaths), "/prog/Init2.dat");
    EXPECT_EQ(Resolve_InitFile(disk, "/prog", "cfg/x.dat", kPosixPaths), "/prog/cfg/x.dat");
    // A name not found in the folder comes back as given, not joined to the folder.
    EXPECT_EQ(Resolve_InitFile(disk, "/prog", "other.dat", kPosixPaths), "other.dat");
}

TEST_F(ResolveInitFileTest, AFolderOfThatNameIsNoSettingsFile) {
    disk.addFolder("/prog/Init2.dat");
    // The joined path exists but is a folder, so existence alone is not enough for a match.
    EXPECT_EQ(Resolve_InitFile(disk, "/prog", "Init2.dat", kPosixPaths), "Init2.dat");
}

TEST_F(ResolveInitFileTest, AnAbsoluteNameIsUsedAsItIs) {
    // "/prog" + "/" + "/cfg/x.dat" would name /prog/cfg/x.dat on POSIX.
    disk.addFile("/prog/cfg/x.dat", "");
    EXPECT_EQ(Resolve_InitFile(disk, "/prog", "/cfg/x.dat", kPosixPaths), "/cfg/x.dat");
    // Windows forms: a drive, a rooted path, a network path.
    disk.addFile("/prog\\C:\\cfg\\Init.dat", "");
    // The file added above sits at the path that plain joining with a backslash would build, so a
    // lookup that ignored the drive would find it and return the wrong name.
    EXPECT_EQ(Resolve_InitFile(disk, "/prog", "C:\\cfg\\Init.dat", kWindowsPaths),
              "C:\\cfg\\Init.dat");
    EXPECT_EQ(Resolve_InitFile(disk, "C:\\prog", "\\cfg\\Init.dat", kWindowsPaths),
              "\\cfg\\Init.dat");
    EXPECT_EQ(Resolve_InitFile(disk, "C:\\prog", "\\\\srv\\cfg\\Init.dat", kWindowsPaths),
              "\\\\srv\\cfg\\Init.dat");
}

TEST_F(ResolveInitFileTest, WithoutAFolderTheNameIsUsedAsItIs) {
    disk.addFile("/Init2.dat", "");  // "" + "/" + name would find this one
    EXPECT_EQ(Resolve_InitFile(disk, "", "Init2.dat", kPosixPaths), "Init2.dat");
}

}  // namespace
}  // namespace qm::testing
