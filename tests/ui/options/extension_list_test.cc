/*
 * Drives the extension list's key, click and focus handlers as plain calls and checks what they
 * leave in the session's list, the options state and the view. Text goes into the input box field
 * first, then a handler gets a key code and a shift value. Box, list and button share the add,
 * remove and show commands but differ in the mark a new entry gets. The totals and the main
 * window's label change only through the recount, so tests that need them call it themselves.
 */
#include "ui/options/extension_list.h"

#include <gmock/gmock.h>

#include "support/session_fixture.h"

namespace qm::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr int kNoShift = 0;

class ExtensionListTest : public SessionFixture {
  protected:
    // Replaces the whole list without running a handler, so ListBoxCount, ListIndex and the totals
    // keep their old values until a test sets them or calls something that refreshes them.
    void entries(std::initializer_list<ExtensionEntry> list) { s.lists.extensions = list; }
    std::vector<bool> marks() const {
        std::vector<bool> out;
        for (const ExtensionEntry& e : s.lists.extensions) out.push_back(e.marked);
        return out;
    }
    void type(const std::string& text) { options.txtExtensie = text; }
};

struct FormatCase {
    std::string in;
    std::string out;
    bool message;
};

// A text without a dot gets one in front, a text with one dot loses what stands before it, and two
// dots are refused with an empty result. So "report.TXT" gives ".TXT", "txt." gives just ".", and
// "a.b.c" gives "" plus a message. Case and blanks are kept: "my file. doc" becomes ". doc".
TEST_F(ExtensionListTest, FormatExtensieGivesADotAndTheTextAfterIt) {
    const FormatCase cases[] = {
        {"txt", ".txt", false}, {".txt", ".txt", false},  {"report.TXT", ".TXT", false},
        {"", ".", false},       {"txt.", ".", false},     {"a.b.c", "", true},
        {"..txt", "", true},    {" t x", ". t x", false}, {"my file. doc", ". doc", false},
        {".tar.gz", "", true},  {"x..", "", true},        {"é", ".é", false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.in);
        // Messages pile up in the view, so without this a case would also count those of the cases
        // before it.
        view.questions.clear();
        EXPECT_EQ(FormatExtensie(s, c.in), c.out);
        if (c.message) {
            // Must be an ASSERT: the next lines read element 0, which does not exist when no
            // message came.
            ASSERT_THAT(view.questions, SizeIs(1));
            EXPECT_EQ(view.questions[0].text, "Incorrect input format ! ");
            EXPECT_EQ(view.questions[0].buttons, Buttons::Ok);
        } else {
            EXPECT_THAT(view.questions, IsEmpty());
        }
    }
}

// The same command from three places: only the entry added from the input box starts out marked.
// The text is taken from the box in each case, and ".xml" does not get a second dot.
TEST_F(ExtensionListTest, AddingFromTheInputBoxMarksFromTheListOrButtonDoesNot) {
    type("txt");
    txtExtensie_KeyDown(s, options, kKeyEnter, kShiftCtrl);
    type("htm");
    lstExtensie_KeyDown(s, options, kKeyEnter, kShiftCtrl);
    type(".xml");
    cmdListExtensie_Down_KeyDown(s, options, kKeyEnter, kShiftCtrl);
    EXPECT_THAT(s.lists.extensions,
                ElementsAre(ExtensionEntry{".txt", true}, ExtensionEntry{".htm", false},
                            ExtensionEntry{".xml", false}));
    EXPECT_EQ(options.txtExtensie, "");
    EXPECT_EQ(options.ListBoxCount, 3);
}

// An empty text formats to ".", which is added like any other entry. The second press finds it
// already in the list and drops it.
TEST_F(ExtensionListTest, AnEmptyInputBoxAddsTheDotOnce) {
    txtExtensie_KeyDown(s, options, kKeyEnter, kShiftCtrl);
    txtExtensie_KeyDown(s, options, kKeyEnter, kShiftCtrl);
    EXPECT_THAT(s.lists.extensions, ElementsAre(ExtensionEntry{".", true}));
}

TEST_F(ExtensionListTest, DuplicatesAreDroppedSilentlyCaseCounts) {
    // Duplicates are judged on the formatted text: "a.txt" becomes ".txt", which the second step
    // already added, while ".TXT" and ".txt" differ and both stay. The box is emptied even when
    // nothing is added.
    for (const char* t : {"TXT", "txt", "a.txt", ".TXT"}) {
        type(t);
        txtExtensie_KeyDown(s, options, kKeyEnter, kShiftCtrl);
        EXPECT_EQ(options.txtExtensie, "") << t;
    }
    EXPECT_THAT(s.lists.extensions,
                ElementsAre(ExtensionEntry{".TXT", true}, ExtensionEntry{".txt", true}));
    EXPECT_THAT(view.questions, IsEmpty());
}

TEST_F(ExtensionListTest, ARejectedTextAddsNothingAndEmptiesTheBox) {
    type("a.b.c");
    txtExtensie_KeyDown(s, options, kKeyEnter, kShiftCtrl);
    EXPECT_THAT(s.lists.extensions, IsEmpty());
    EXPECT_EQ(options.txtExtensie, "");
    EXPECT_THAT(view.questions, SizeIs(1));
}

TEST_F(ExtensionListTest, OnlyCtrlExactlyAdds) {
    type("txt");
    // The shift value has to match Ctrl as a whole, so combined values such as 3 and 6 do nothing
    // either. The box keeps its text because no command ran.
    for (int shift : {kNoShift, 1, 3, 4, 6}) txtExtensie_KeyDown(s, options, kKeyEnter, shift);
    lstExtensie_KeyDown(s, options, kKeyEnter, 3);
    cmdListExtensie_Down_KeyDown(s, options, kKeyEnter, kNoShift);
    EXPECT_THAT(s.lists.extensions, IsEmpty());
    EXPECT_EQ(options.txtExtensie, "txt");
}

TEST_F(ExtensionListTest, CtrlDeleteRemovesTheCurrentEntryOnce) {
    entries({{".a", false}, {".b", true}, {".c", false}});
    options.ListIndex = 1;
    txtExtensie_KeyDown(s, options, kKeyDelete, kShiftCtrl);
    EXPECT_THAT(s.lists.extensions,
                ElementsAre(ExtensionEntry{".a", false}, ExtensionEntry{".c", false}));
    EXPECT_EQ(options.ListIndex, -1);
    EXPECT_EQ(options.ListBoxCount, 2);
    // No current entry: nothing happens.
    txtExtensie_KeyDown(s, options, kKeyDelete, kShiftCtrl);
    lstExtensie_KeyDown(s, options, kKeyDelete, kShiftCtrl);
    cmdListExtensie_Down_KeyDown(s, options, kKeyDelete, kShiftCtrl);
    EXPECT_THAT(s.lists.extensions, SizeIs(2));
    // A removal leaves ListIndex at -1, so every further delete needs a current entry chosen
    // first. Otherwise one more press would remove a neighbour that nobody picked.
    options.ListIndex = 0;
    lstExtensie_KeyDown(s, options, kKeyDelete, kShiftCtrl);
    options.ListIndex = 0;
    cmdListExtensie_Down_KeyDown(s, options, kKeyDelete, kShiftCtrl);
    EXPECT_THAT(s.lists.extensions, IsEmpty());
    EXPECT_EQ(options.ListBoxCount, 0);
}

// Index 5 points past a list of one entry. The removal has to compare the index with the list's
// size, not just with -1, or it would erase out of range.
TEST_F(ExtensionListTest, RemovingWithAStaleIndexDoesNothing) {
    entries({{".a", false}});
    options.ListIndex = 5;
    removeCurrentExtension(s, options);
    EXPECT_THAT(s.lists.extensions, SizeIs(1));
}

struct MarkCase {
    std::vector<bool> before;
    std::vector<bool> after;
};

// Only marks that were there before the press count. With entries 2 and 5 marked, 1 and 4 get a
// mark, but the new mark on 1 does not pass on to 0 in the same press. A mark on the first entry
// has nothing above it, and an empty list is left alone.
TEST_F(ExtensionListTest, UpMarksTheEntryAboveEachMarkedOne) {
    const MarkCase cases[] = {
        {{false, false, true, false, false, true}, {false, true, true, false, true, true}},
        {{true, false, false}, {true, false, false}},
        {{false, false, false}, {false, false, false}},
        {{false, false, true, true}, {false, true, true, true}},
        {{}, {}},
    };
    for (const MarkCase& c : cases) {
        s.lists.extensions.clear();
        for (bool m : c.before)
            s.lists.extensions.push_back({".x" + std::to_string(s.lists.extensions.size()), m});
        txtExtensie_KeyDown(s, options, kKeyUp, 1);  // any shift
        EXPECT_EQ(marks(), c.after);
    }
    // Each press grows the run by one.
    entries({{".a", false}, {".b", false}, {".c", false}, {".d", true}});
    // From .d alone, the first press adds .c and the second .b; .a would need a third.
    txtExtensie_KeyDown(s, options, kKeyUp, kNoShift);
    txtExtensie_KeyDown(s, options, kKeyUp, kNoShift);
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, true, true}));
}

// The input box handler refreshes the heading and ListBoxCount at its end even when the key is no
// command. The heading becomes the last entry, marked or not, plus a line break, or a fixed text
// when the list is empty.
TEST_F(ExtensionListTest, TheInputBoxTailShowsTheLastEntry) {
    txtExtensie_KeyDown(s, options, 1, kNoShift);  // start-up's key: no command
    EXPECT_EQ(options.lblExtensies, "extensions :");
    EXPECT_EQ(options.ListBoxCount, 0);
    entries({{".txt", true}, {".xml", false}});
    txtExtensie_KeyDown(s, options, 1, kNoShift);
    EXPECT_EQ(options.lblExtensies, ".xml\r\n");
    EXPECT_EQ(options.ListBoxCount, 2);
    // The list's own keys leave the heading alone.
    type("doc");
    lstExtensie_KeyDown(s, options, kKeyEnter, kShiftCtrl);
    EXPECT_EQ(options.lblExtensies, ".xml\r\n");
    EXPECT_EQ(options.ListBoxCount, 3);
}

// Alt+Down toggles the list from the box and from the button, but does nothing when pressed in the
// list itself. Escape hides it whatever the shift value, here 5, and a click into the box hides it
// too. Down without Alt leaves it hidden.
TEST_F(ExtensionListTest, TheListIsShownAndHidden) {
    txtExtensie_KeyDown(s, options, kKeyDown, kShiftAlt);
    EXPECT_TRUE(options.listVisible);
    txtExtensie_KeyDown(s, options, kKeyDown, kShiftAlt);
    EXPECT_FALSE(options.listVisible);
    cmdListExtensie_Down_KeyDown(s, options, kKeyDown, kShiftAlt);
    EXPECT_TRUE(options.listVisible);
    lstExtensie_KeyDown(s, options, kKeyDown, kShiftAlt);  // nothing in the list
    EXPECT_TRUE(options.listVisible);
    txtExtensie_KeyDown(s, options, kKeyEscape, 5);
    EXPECT_FALSE(options.listVisible);
    cmdListExtensie_Down_Click(options);
    EXPECT_TRUE(options.listVisible);
    txtExtensie_Click(options);
    EXPECT_FALSE(options.listVisible);
    txtExtensie_KeyDown(s, options, kKeyDown, kNoShift);
    EXPECT_FALSE(options.listVisible);
}

TEST_F(ExtensionListTest, TheInputBoxTooltipFollowsTheFocus) {
    txtExtensie_GotFocus(options);
    EXPECT_EQ(options.txtExtensieTooltip, "add: CTRL + <enter>  ;  delete:  CTRL + <delete>");
    txtExtensie_LostFocus(options);
    EXPECT_EQ(options.txtExtensieTooltip, "");
}

TEST_F(ExtensionListTest, TheRecountFollowsTheList) {
    entries({{".txt", true}, {".htm", false}, {".xml", true}});
    // An old text shows that the recount replaces the label instead of adding to it. The unmarked
    // .htm counts in the total of 3 but is missing from the 2 selected and from the joined text.
    s.main.lblExtensions = "stale";
    lstExtensie_Validate(s);
    EXPECT_EQ(s.lists.N_Extension_Total, 3);
    EXPECT_EQ(s.lists.N_Extension_Selected, 2);
    EXPECT_EQ(s.main.lblExtensions, ".txt.xml");
    EXPECT_EQ(view.label(Label::Extensions), ".txt.xml");
    // An emptied list must clear the label in the session and in the view, not leave the last
    // names standing.
    s.lists.extensions.clear();
    recountExtensions(s);
    EXPECT_EQ(s.lists.N_Extension_Total, 0);
    EXPECT_EQ(s.main.lblExtensions, "");
    EXPECT_EQ(view.label(Label::Extensions), "");
}

// Adding changes the list only; the totals and the main window's label wait for the next recount.
TEST_F(ExtensionListTest, AddingAndRemovingDoNotRecount) {
    type("txt");
    txtExtensie_KeyDown(s, options, kKeyEnter, kShiftCtrl);
    EXPECT_EQ(s.lists.N_Extension_Total, 0);
    EXPECT_EQ(s.main.lblExtensions, "");
}

TEST_F(ExtensionListTest, CountsStopAtTheirLimit) {
    // Filled directly, because the add command would drop the duplicates. 40000 does not fit in 16
    // signed bits and would wrap to -25536, so the counts stop at 32767.
    s.lists.extensions.assign(40000, {".x", true});
    recountExtensions(s);
    EXPECT_EQ(s.lists.N_Extension_Total, 32767);
    EXPECT_EQ(s.lists.N_Extension_Selected, 32767);
    updateListBoxCount(s, options);
    EXPECT_EQ(options.ListBoxCount, 32767);
}

}  // namespace
}  // namespace qm::testing
