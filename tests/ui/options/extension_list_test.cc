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
    void entries(std::initializer_list<ExtensionEntry> list) { s.extensions = list; }
    std::vector<bool> marks() const {
        std::vector<bool> out;
        for (const ExtensionEntry& e : s.extensions) out.push_back(e.marked);
        return out;
    }
    void type(const std::string& text) { s.options.txtExtensie = text; }
};

struct FormatCase {
    std::string in;
    std::string out;
    bool message;
};

TEST_F(ExtensionListTest, FormatExtensieGivesADotAndTheTextAfterIt) {
    const FormatCase cases[] = {
        {"txt", ".txt", false}, {".txt", ".txt", false},  {"report.TXT", ".TXT", false},
        {"", ".", false},       {"txt.", ".", false},     {"a.b.c", "", true},
        {"..txt", "", true},    {" t x", ". t x", false}, {"my file. doc", ". doc", false},
        {".tar.gz", "", true},  {"x..", "", true},        {"é", ".é", false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.in);
        view.questions.clear();
        EXPECT_EQ(FormatExtensie(s, c.in), c.out);
        if (c.message) {
            ASSERT_THAT(view.questions, SizeIs(1));
            EXPECT_EQ(view.questions[0].text, "Incorrect input format ! ");
            EXPECT_EQ(view.questions[0].buttons, Buttons::Ok);
        } else {
            EXPECT_THAT(view.questions, IsEmpty());
        }
    }
}

TEST_F(ExtensionListTest, AddingFromTheInputBoxMarksFromTheListOrButtonDoesNot) {
    type("txt");
    txtExtensie_KeyDown(s, kKeyEnter, kShiftCtrl);
    type("htm");
    lstExtensie_KeyDown(s, kKeyEnter, kShiftCtrl);
    type(".xml");
    cmdListExtensie_Down_KeyDown(s, kKeyEnter, kShiftCtrl);
    EXPECT_THAT(s.extensions,
                ElementsAre(ExtensionEntry{".txt", true}, ExtensionEntry{".htm", false},
                            ExtensionEntry{".xml", false}));
    EXPECT_EQ(s.options.txtExtensie, "");
    EXPECT_EQ(s.options.ListBoxCount, 3);
}

TEST_F(ExtensionListTest, AnEmptyInputBoxAddsTheDotOnce) {
    txtExtensie_KeyDown(s, kKeyEnter, kShiftCtrl);
    txtExtensie_KeyDown(s, kKeyEnter, kShiftCtrl);
    EXPECT_THAT(s.extensions, ElementsAre(ExtensionEntry{".", true}));
}

TEST_F(ExtensionListTest, DuplicatesAreDroppedSilentlyCaseCounts) {
    for (const char* t : {"TXT", "txt", "a.txt", ".TXT"}) {
        type(t);
        txtExtensie_KeyDown(s, kKeyEnter, kShiftCtrl);
        EXPECT_EQ(s.options.txtExtensie, "") << t;
    }
    EXPECT_THAT(s.extensions,
                ElementsAre(ExtensionEntry{".TXT", true}, ExtensionEntry{".txt", true}));
    EXPECT_THAT(view.questions, IsEmpty());
}

TEST_F(ExtensionListTest, ARejectedTextAddsNothingAndEmptiesTheBox) {
    type("a.b.c");
    txtExtensie_KeyDown(s, kKeyEnter, kShiftCtrl);
    EXPECT_THAT(s.extensions, IsEmpty());
    EXPECT_EQ(s.options.txtExtensie, "");
    EXPECT_THAT(view.questions, SizeIs(1));
}

TEST_F(ExtensionListTest, OnlyCtrlExactlyAdds) {
    type("txt");
    for (int shift : {kNoShift, 1, 3, 4, 6}) txtExtensie_KeyDown(s, kKeyEnter, shift);
    lstExtensie_KeyDown(s, kKeyEnter, 3);
    cmdListExtensie_Down_KeyDown(s, kKeyEnter, kNoShift);
    EXPECT_THAT(s.extensions, IsEmpty());
    EXPECT_EQ(s.options.txtExtensie, "txt");
}

TEST_F(ExtensionListTest, CtrlDeleteRemovesTheCurrentEntryOnce) {
    entries({{".a", false}, {".b", true}, {".c", false}});
    s.options.ListIndex = 1;
    txtExtensie_KeyDown(s, kKeyDelete, kShiftCtrl);
    EXPECT_THAT(s.extensions,
                ElementsAre(ExtensionEntry{".a", false}, ExtensionEntry{".c", false}));
    EXPECT_EQ(s.options.ListIndex, -1);
    EXPECT_EQ(s.options.ListBoxCount, 2);
    // No current entry: nothing happens.
    txtExtensie_KeyDown(s, kKeyDelete, kShiftCtrl);
    lstExtensie_KeyDown(s, kKeyDelete, kShiftCtrl);
    cmdListExtensie_Down_KeyDown(s, kKeyDelete, kShiftCtrl);
    EXPECT_THAT(s.extensions, SizeIs(2));
    s.options.ListIndex = 0;
    lstExtensie_KeyDown(s, kKeyDelete, kShiftCtrl);
    s.options.ListIndex = 0;
    cmdListExtensie_Down_KeyDown(s, kKeyDelete, kShiftCtrl);
    EXPECT_THAT(s.extensions, IsEmpty());
    EXPECT_EQ(s.options.ListBoxCount, 0);
}

TEST_F(ExtensionListTest, RemovingWithAStaleIndexDoesNothing) {
    entries({{".a", false}});
    s.options.ListIndex = 5;
    removeCurrentExtension(s);
    EXPECT_THAT(s.extensions, SizeIs(1));
}

struct MarkCase {
    std::vector<bool> before;
    std::vector<bool> after;
};

TEST_F(ExtensionListTest, UpMarksTheEntryAboveEachMarkedOne) {
    const MarkCase cases[] = {
        {{false, false, true, false, false, true}, {false, true, true, false, true, true}},
        {{true, false, false}, {true, false, false}},
        {{false, false, false}, {false, false, false}},
        {{false, false, true, true}, {false, true, true, true}},
        {{}, {}},
    };
    for (const MarkCase& c : cases) {
        s.extensions.clear();
        for (bool m : c.before)
            s.extensions.push_back({".x" + std::to_string(s.extensions.size()), m});
        txtExtensie_KeyDown(s, kKeyUp, 1);  // any shift
        EXPECT_EQ(marks(), c.after);
    }
    // Each press grows the run by one.
    entries({{".a", false}, {".b", false}, {".c", false}, {".d", true}});
    txtExtensie_KeyDown(s, kKeyUp, kNoShift);
    txtExtensie_KeyDown(s, kKeyUp, kNoShift);
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, true, true}));
}

TEST_F(ExtensionListTest, TheInputBoxTailShowsTheLastEntry) {
    txtExtensie_KeyDown(s, 1, kNoShift);  // start-up's key: no command
    EXPECT_EQ(s.options.lblExtensies, "extensions :");
    EXPECT_EQ(s.options.ListBoxCount, 0);
    entries({{".txt", true}, {".xml", false}});
    txtExtensie_KeyDown(s, 1, kNoShift);
    EXPECT_EQ(s.options.lblExtensies, ".xml\r\n");
    EXPECT_EQ(s.options.ListBoxCount, 2);
    // The list's own keys leave the heading alone.
    type("doc");
    lstExtensie_KeyDown(s, kKeyEnter, kShiftCtrl);
    EXPECT_EQ(s.options.lblExtensies, ".xml\r\n");
    EXPECT_EQ(s.options.ListBoxCount, 3);
}

TEST_F(ExtensionListTest, TheListIsShownAndHidden) {
    txtExtensie_KeyDown(s, kKeyDown, kShiftAlt);
    EXPECT_TRUE(s.options.listVisible);
    txtExtensie_KeyDown(s, kKeyDown, kShiftAlt);
    EXPECT_FALSE(s.options.listVisible);
    cmdListExtensie_Down_KeyDown(s, kKeyDown, kShiftAlt);
    EXPECT_TRUE(s.options.listVisible);
    lstExtensie_KeyDown(s, kKeyDown, kShiftAlt);  // nothing in the list
    EXPECT_TRUE(s.options.listVisible);
    txtExtensie_KeyDown(s, kKeyEscape, 5);
    EXPECT_FALSE(s.options.listVisible);
    cmdListExtensie_Down_Click(s);
    EXPECT_TRUE(s.options.listVisible);
    txtExtensie_Click(s);
    EXPECT_FALSE(s.options.listVisible);
    txtExtensie_KeyDown(s, kKeyDown, kNoShift);
    EXPECT_FALSE(s.options.listVisible);
}

TEST_F(ExtensionListTest, TheInputBoxTooltipFollowsTheFocus) {
    txtExtensie_GotFocus(s);
    EXPECT_EQ(s.options.txtExtensieTooltip, "add: CTRL + <enter>  ;  delete:  CTRL + <delete>");
    txtExtensie_LostFocus(s);
    EXPECT_EQ(s.options.txtExtensieTooltip, "");
}

TEST_F(ExtensionListTest, TheRecountFollowsTheList) {
    entries({{".txt", true}, {".htm", false}, {".xml", true}});
    s.lblExtensions = "stale";
    lstExtensie_Validate(s);
    EXPECT_EQ(s.N_Extension_Total, 3);
    EXPECT_EQ(s.N_Extension_Selected, 2);
    EXPECT_EQ(s.lblExtensions, ".txt.xml");
    EXPECT_EQ(view.label(Label::Extensions), ".txt.xml");
    s.extensions.clear();
    recountExtensions(s);
    EXPECT_EQ(s.N_Extension_Total, 0);
    EXPECT_EQ(s.lblExtensions, "");
    EXPECT_EQ(view.label(Label::Extensions), "");
}

TEST_F(ExtensionListTest, AddingAndRemovingDoNotRecount) {
    type("txt");
    txtExtensie_KeyDown(s, kKeyEnter, kShiftCtrl);
    EXPECT_EQ(s.N_Extension_Total, 0);
    EXPECT_EQ(s.lblExtensions, "");
}

TEST_F(ExtensionListTest, CountsStopAtTheirLimit) {
    s.extensions.assign(40000, {".x", true});
    recountExtensions(s);
    EXPECT_EQ(s.N_Extension_Total, 32767);
    EXPECT_EQ(s.N_Extension_Selected, 32767);
    updateListBoxCount(s);
    EXPECT_EQ(s.options.ListBoxCount, 32767);
}

}  // namespace
}  // namespace qm::testing
