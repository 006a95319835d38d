/*
 * Checks the options window's logic without any widget: activation copies session values into the
 * options state, OK checks the edited texts and copies them back. The handlers are called
 * directly, and the fixture's view records the messages they raise. OK returns whether the values
 * were taken, and a refusal must leave the session as it was. The logging tooltip and the settings
 * file button are tested the same way, against the fixture's data folder and disk.
 */
#include "ui/options/options_dialog.h"

#include <gmock/gmock.h>

#include "support/session_fixture.h"

namespace qm::testing {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

class OptionsDialogTest : public SessionFixture {};

TEST_F(OptionsDialogTest, ActivationShowsTheValuesAndTheCounts) {
    s.lists.gSeparator = "->";
    s.lists.gJoker = '*';
    s.lists.extensions = {{".a", true}, {".b", false}, {".c", true}, {".d", false}, {".e", false}};
    Form_Activate(s, options);
    EXPECT_EQ(options.txtSeparator, "->");
    EXPECT_EQ(options.txtJoker, "*");
    EXPECT_EQ(options.lblExtensies, "extensions 2(5)");
    EXPECT_EQ(s.lists.N_Extension_Total, 5);
    EXPECT_EQ(s.main.lblExtensions, ".a.c");
    EXPECT_EQ(view.label(Label::Extensions), ".a.c");
    // Added behind the handlers' back, so only a recount during activation can turn 2(5) into
    // 3(6).
    s.lists.extensions.push_back({".f", true});
    Form_Activate(s, options);
    EXPECT_EQ(options.lblExtensies, "extensions 3(6)");
}

// A wildcard of 0 means none. It has to show as an empty box and not as a NUL character, which OK
// would refuse, so that opening and confirming changes nothing.
TEST_F(OptionsDialogTest, WithoutAWildcardTheBoxIsEmptyAndOkKeepsNone) {
    s.lists.gJoker = 0;
    Form_Activate(s, options);
    EXPECT_EQ(options.txtJoker, "");
    EXPECT_TRUE(cmdToepassen_Click(s, options));
    EXPECT_EQ(s.lists.gJoker, 0);
}

struct OkCase {
    std::string separatorBox;
    std::string wildcardBox;
    std::string separator;
    int wildcard;
};

TEST_F(OptionsDialogTest, OkTakesTheSeparatorWholeAndTheWildcardsFirstCharacter) {
    // Session values carry over between rows: the second row's empty separator keeps the "|"
    // stored by the first. Of "#?" only '#' is taken, and 127 is the highest code allowed.
    const OkCase cases[] = {
        {"|", "*", "|", '*'},   {"", "*", "|", '*'},       {"->", "#?", "->", '#'},
        {";", "", ";", 0},      {" ", " ", " ", ' '},      {"\xC2\xA7", "~", "\xC2\xA7", '~'},
        {"=", "\t", "=", '\t'}, {"||", "\x7F", "||", 127},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.separatorBox + " / " + c.wildcardBox);
        options.txtSeparator = c.separatorBox;
        options.txtJoker = c.wildcardBox;
        EXPECT_TRUE(cmdToepassen_Click(s, options));
        EXPECT_EQ(s.lists.gSeparator, c.separator);
        EXPECT_EQ(s.lists.gJoker, c.wildcard);
    }
    EXPECT_THAT(view.questions, IsEmpty());
}

TEST_F(OptionsDialogTest, AWildcardOutsideAsciiIsRefusedAndChangesNothing) {
    for (std::string box : {std::string("\xC3\xA9"), std::string("\xE2\x82\xAC"), std::string("\n"),
                            std::string("\r"), std::string(1, '\0'), std::string("\x80")}) {
        // Both values are set afresh for each case, and the separator box holds a valid ";". If OK
        // stored the separator before checking the wildcard, the "|" check below would fail.
        s.lists.gSeparator.assign(1, '|');
        s.lists.gJoker = '*';
        options.txtSeparator.assign(1, ';');
        options.txtJoker = box;
        view.questions.clear();
        EXPECT_FALSE(cmdToepassen_Click(s, options));
        EXPECT_EQ(s.lists.gSeparator, "|");
        EXPECT_EQ(s.lists.gJoker, '*');
        ASSERT_THAT(view.questions, SizeIs(1));
        EXPECT_EQ(view.questions[0].text,
                  "The wildcard must be one character from the ASCII range (not a line break).");
        EXPECT_EQ(view.questions[0].buttons, Buttons::Ok);
    }
}

TEST_F(OptionsDialogTest, ASeparatorWithALineBreakIsRefused) {
    s.lists.gSeparator = "|";
    for (const char* box : {"a\nb", "\r", "|\r\n"}) {
        options.txtSeparator = box;
        // A valid wildcard, so the refusal can only come from the separator.
        options.txtJoker.assign(1, '*');
        EXPECT_FALSE(cmdToepassen_Click(s, options));
        EXPECT_EQ(s.lists.gSeparator, "|");
    }
    // Messages of all three cases have piled up here; only the last is read.
    EXPECT_EQ(view.questions.back().text, "The separator must not contain a line break.");
}

TEST_F(OptionsDialogTest, TheLoggingTooltipFollowsTheBox) {
    (void)s.main.chkLoggen.set(1);
    chkLoggen_Click(s, options);
    EXPECT_EQ(options.chkLoggenTooltip, "/data/Quillmask.log");
    // Only the value 1 counts as logging; 2 gets the same text as 0.
    for (int v : {0, 2}) {
        (void)s.main.chkLoggen.set(v);
        chkLoggen_Click(s, options);
        EXPECT_EQ(options.chkLoggenTooltip, "Logging disabled");
    }
    // This folder already ends in a slash, so joining it with the file name must not give "//".
    s.io.dataFolder = "/";
    (void)s.main.chkLoggen.set(1);
    chkLoggen_Click(s, options);
    EXPECT_EQ(options.chkLoggenTooltip, "/Quillmask.log");
}

TEST_F(OptionsDialogTest, TheLocationMessageNamesTheDataFolder) {
    EXPECT_EQ(settingsLocationMessage(s), "(Required) location Init.dat file: \r\n\r\n/data");
}

TEST_F(OptionsDialogTest, ThePictureButtonOpensInitDatOnlyWhenItExists) {
    EXPECT_EQ(imOptionsToFolder_Click(s), "");
    ASSERT_THAT(view.questions, SizeIs(1));
    EXPECT_EQ(view.questions[0].text, "(Required) location Init.dat file: \r\n\r\n/data");
    EXPECT_EQ(view.questions[0].buttons, Buttons::Ok);
    EXPECT_EQ(view.questions[0].icon, Icon::Information);
    // The file appears between two clicks, so its presence has to be looked up at each click. The
    // result is the path to open, or empty when there is none.
    disk.addFile("/data/Init.dat", "");
    EXPECT_EQ(imOptionsToFolder_Click(s), "/data/Init.dat");
}

}  // namespace
}  // namespace qm::testing
