/*
 * Drives EditorGrid as plain state, without a window: keys, focus changes and scroll values go in,
 * and positions, visibility, tooltips, scroll bar state and focus requests are read back. The grid
 * works on a row vector owned by the test or the session, so code that changes that vector
 * directly has to tell the grid, by Form_Load or RowsChanged, before sizes follow. The last group
 * runs the list reader, which reaches the same grid through the editor view. Positions are in
 * twips, and a band of six slots shows the rows once there are more than fit.
 */
#include "ui/replacements/editor_grid.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "ui/replacements/list_file.h"

namespace qm {
namespace {

using testing::EditorFixture;

// Distance in twips between the tops of two neighbouring rows, and so the amount by which the
// window grows per row.
constexpr int kPitch = 360;

// Each test starts from one empty row with the wildcard '*' loaded.
class Grid : public ::testing::Test {
  protected:
    Grid() : grid(rows) { grid.Form_Load('*'); }

    // Appends the way a user does, by Enter in the last row. Each append leaves a focus request
    // pending, so tests that check focus afterwards first take and drop it.
    void appendRows(int n) {
        for (int i = 0; i < n; ++i) grid.KeyDown({Column::Links, grid.LastRow()}, kKeyEnter);
    }
    std::vector<int32_t> shownRows() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i <= grid.LastRow(); ++i)
            if (grid.shown(i)) out.push_back(i);
        return out;
    }
    // Taking the request also clears it, so this can be asked once per action; a second call
    // without a new action gives nullopt.
    std::optional<BoxRef> focusTarget() {
        std::optional<FocusRequest> f = grid.takeFocusRequest();
        if (!f) return std::nullopt;
        return f->box;
    }

    // Must stay declared before grid, which is constructed on this vector and keeps using it.
    ReplacementRows rows{ReplacementRow{}};
    EditorGrid grid;
};

TEST_F(Grid, LoadedWindowHasOneRowAtItsDesignSize) {
    EXPECT_EQ(grid.LastRow(), 0);
    EXPECT_EQ(grid.windowHeight(), 1290);
    EXPECT_EQ(grid.buttonTop(), 960);
    EXPECT_EQ(grid.top(0), 360);
    EXPECT_TRUE(grid.shown(0));
    // In order: minimum, maximum, value, visible, height. The maximum of 10 is only the design
    // value; from the first append on it equals the number of rows.
    EXPECT_EQ(grid.scrollBar(), (ScrollBarState{1, 10, 1, false, 495}));
    EXPECT_EQ(grid.CursorBox, "");
    EXPECT_EQ(grid.CursorPos, 0);
    EXPECT_EQ(grid.tooltip({Column::Links, 0}), "");
    EXPECT_EQ(grid.jokerCaption, "*");
}

TEST(GridLoad, WildcardCaptionComesFromGJoker) {
    struct Case {
        uint8_t gJoker;
        std::string caption;
    };
    // A caption appears only for a character that can be shown: 127 still gives one, while 200,
    // carriage return, line feed and 0 (no wildcard) give an empty text.
    for (const Case& c : std::vector<Case>{
             {'*', "*"}, {'#', "#"}, {0, ""}, {127, "\x7f"}, {200, ""}, {'\r', ""}, {'\n', ""}}) {
        ReplacementRows rows{ReplacementRow{}};
        EditorGrid grid(rows);
        grid.Form_Load(c.gJoker);
        EXPECT_EQ(grid.jokerCaption, c.caption) << int(c.gJoker);
    }
}

TEST_F(Grid, EnterInEitherBoxOfTheOnlyRowAddsARowAndGrows) {
    for (Column column : {Column::Links, Column::Rechts}) {
        // Back to a single row, so that the right column is tried from the same state as the left
        // one; the reload has to shrink the window that the first pass left two rows high.
        rows.assign(1, ReplacementRow{"a", "b"});
        grid.Form_Load('*');
        (void)grid.takeFocusRequest();
        grid.KeyDown({column, 0}, kKeyEnter);
        ASSERT_EQ(grid.LastRow(), 1);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1], ReplacementRow{});
        EXPECT_EQ(grid.windowHeight(), 1290 + kPitch);
        EXPECT_EQ(grid.buttonTop(), 960 + kPitch);
        EXPECT_EQ(grid.top(1), 720);
        EXPECT_TRUE(grid.shown(1));
        // Maximum and value both become 2, the row count, yet the bar stays hidden because both
        // rows fit.
        EXPECT_EQ(grid.scrollBar(), (ScrollBarState{1, 2, 2, false, 495 + kPitch}));
        EXPECT_EQ(grid.PrevScrollValue, 2);
        EXPECT_EQ(focusTarget(), (BoxRef{Column::Links, 1}));
        EXPECT_EQ(grid.tooltip({Column::Links, 1}), "");
        EXPECT_EQ(grid.tooltip({Column::Rechts, 1}), "");
    }
}

TEST_F(Grid, GrowsToSixRowsThenScrollsFromTheSeventh) {
    // Five appends make six rows, the most the window grows to: 1290 + 5 * 360 = 3090.
    appendRows(5);
    EXPECT_EQ(grid.LastRow(), 5);
    EXPECT_EQ(grid.windowHeight(), 1290 + 1800);
    EXPECT_EQ(grid.buttonTop(), 960 + 1800);
    for (int32_t i = 0; i <= 5; ++i) EXPECT_EQ(grid.top(i), 360 + kPitch * i) << i;
    EXPECT_EQ(shownRows(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(grid.scrollBar(), (ScrollBarState{1, 6, 6, false, 495 + 1800}));

    appendRows(1);
    EXPECT_EQ(grid.LastRow(), 6);
    EXPECT_EQ(grid.windowHeight(), 1290 + 1800) << "the seventh row does not grow the window";
    EXPECT_EQ(grid.buttonTop(), 960 + 1800);
    // With seven rows everything moves up one pitch. Row 0 lands at 360 - 360 = 0 and is hidden,
    // and row 6 takes the bottom slot at 360 + 5 * 360 = 2160.
    EXPECT_EQ(grid.top(0), 0);
    EXPECT_EQ(grid.top(6), 2160);
    EXPECT_EQ(shownRows(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(grid.scrollBar(), (ScrollBarState{1, 7, 7, true, 495 + 1800}));
    EXPECT_EQ(focusTarget(), (BoxRef{Column::Links, 6}));

    appendRows(3);
    // Ten rows with value 10 leave the last six, 4 to 9, in the band.
    EXPECT_EQ(shownRows(), (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(grid.scrollBar().max, 10);
    EXPECT_EQ(grid.scrollBar().value, 10);
    EXPECT_EQ(grid.windowHeight(), 1290 + 1800);
}

TEST_F(Grid, ScrollBarValueNamesTheRowInTheBottomPosition) {
    appendRows(6);  // seven rows
    (void)grid.takeFocusRequest();
    struct Step {
        int value;
        std::vector<int32_t> shown;
        int bottomSlotRow;
    };
    // Value v puts row v - 1 in slot 5, the bottom one, and the rows before it in the slots above.
    // Value 3 therefore shows rows 0, 1 and 2 in slots 3, 4 and 5, and nothing higher up.
    const std::vector<Step> steps = {
        {6, {0, 1, 2, 3, 4, 5}, 5},
        {1, {0}, 0},
        {3, {0, 1, 2}, 2},
        {7, {1, 2, 3, 4, 5, 6}, 6},
    };
    for (const Step& step : steps) {
        grid.VScroll1_Change(step.value);
        EXPECT_EQ(shownRows(), step.shown) << step.value;
        EXPECT_EQ(grid.rowAtSlot(5), step.bottomSlotRow) << step.value;
        EXPECT_EQ(grid.top(step.bottomSlotRow), 2160) << step.value;
        EXPECT_EQ(grid.PrevScrollValue, step.value);
        EXPECT_EQ(grid.scrollBar().value, step.value);
    }
    EXPECT_FALSE(grid.takeFocusRequest()) << "scrolling moves no focus";
    // At value 1 the top five positions of the band are empty.
    grid.VScroll1_Change(1);
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(grid.rowAtSlot(slot), std::nullopt) << slot;
}

TEST_F(Grid, ScrollBarValueStaysInItsRange) {
    appendRows(6);
    // Values outside 1 to the row count are clamped: 0 becomes 1, and 99 becomes 7, which puts row
    // 6 at the bottom.
    grid.VScroll1_Change(0);
    EXPECT_EQ(grid.scrollBar().value, 1);
    grid.VScroll1_Change(99);
    EXPECT_EQ(grid.scrollBar().value, 7);
    EXPECT_EQ(grid.rowAtSlot(5), 6);
}

TEST_F(Grid, AppendBringsTheNewRowToTheBottomWhereverTheBandWas) {
    appendRows(7);  // eight rows, value 8
    // Value 2 leaves only rows 0 and 1 in the band, so the last row, 7, is out of sight when Enter
    // arrives. The new row 8 still goes to slot 5 and the value jumps to 9.
    grid.VScroll1_Change(2);
    grid.KeyDown({Column::Links, grid.LastRow()}, kKeyEnter);
    EXPECT_EQ(grid.rowAtSlot(5), 8);
    EXPECT_EQ(grid.scrollBar().value, 9);
}

TEST_F(Grid, WithTheScrollBarFocusedAppendLeavesTheFocusAlone) {
    appendRows(6);
    (void)grid.takeFocusRequest();
    grid.VScroll1_GotFocus();
    EXPECT_TRUE(grid.ScrollFocus_SET);
    // Called directly, since no box has the focus to send Enter from. The band still moves to the
    // new row; only the focus request is left out, so the focus stays on the scroll bar.
    grid.AppendRow();
    EXPECT_FALSE(grid.takeFocusRequest());
    EXPECT_EQ(grid.rowAtSlot(5), 7);
    grid.VScroll1_LostFocus();
    EXPECT_FALSE(grid.ScrollFocus_SET);
    grid.AppendRow();
    EXPECT_EQ(focusTarget(), (BoxRef{Column::Links, 8}));
}

TEST_F(Grid, EnterInARowThatIsNotTheLastAddsNothing) {
    appendRows(2);
    // Only Enter in row 2, the last of the three, would append.
    grid.KeyDown({Column::Rechts, 1}, kKeyEnter);
    grid.KeyDown({Column::Links, 0}, kKeyEnter);
    EXPECT_EQ(grid.LastRow(), 2);
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(Grid, ArrowsMoveWithinTheColumnAndStopAtTheEdgesAndTheBand) {
    appendRows(6);  // seven rows; row 0 is outside the band
    (void)grid.takeFocusRequest();
    // A missing target means that the key made no focus request at all.
    struct Case {
        BoxRef from;
        int key;
        std::optional<BoxRef> to;
    };
    const std::vector<Case> cases = {
        {{Column::Links, 2}, kKeyDown, BoxRef{Column::Links, 3}},
        {{Column::Rechts, 2}, kKeyDown, BoxRef{Column::Rechts, 3}},
        {{Column::Rechts, 3}, kKeyUp, BoxRef{Column::Rechts, 2}},
        {{Column::Links, 6}, kKeyDown, std::nullopt},  // the last row
        {{Column::Links, 1}, kKeyUp, std::nullopt},    // row 0 is above the band
        {{Column::Links, 3}, 65, std::nullopt},        // an ordinary key
    };
    for (const Case& c : cases) {
        grid.KeyDown(c.from, c.key);
        EXPECT_EQ(focusTarget(), c.to) << boxName(c.from) << " key " << c.key;
    }
    EXPECT_EQ(grid.rowAtSlot(0), 1) << "the arrows never scroll";

    grid.VScroll1_Change(6);  // rows 0 to 5; row 6 below the band
    grid.KeyDown({Column::Links, 0}, kKeyUp);
    EXPECT_EQ(focusTarget(), std::nullopt) << "Up in row 0";
    // Row 6 exists but has no visible box at value 6, and the arrows go only to rows that are
    // shown.
    grid.KeyDown({Column::Rechts, 5}, kKeyDown);
    EXPECT_EQ(focusTarget(), std::nullopt) << "row 6 is below the band";
    grid.KeyDown({Column::Rechts, 0}, kKeyDown);
    EXPECT_EQ(focusTarget(), (BoxRef{Column::Rechts, 1}));
}

TEST_F(Grid, LostFocusRemembersTheBoxAndTheSelectionEnd) {
    appendRows(3);
    rows[2] = {"abcdef", "xyz"};
    // A click into the middle: the caret position.
    grid.GotFocus({Column::Links, 2});
    grid.LostFocus({Column::Links, 2}, 3);
    // The box is remembered by name, in the form boxName writes and parseBoxName reads back.
    EXPECT_EQ(grid.CursorBox, "Links_2");
    EXPECT_EQ(grid.CursorPos, 3);
    // A selection: its end.
    grid.GotFocus({Column::Rechts, 2});
    grid.LostFocus({Column::Rechts, 2}, 2);
    EXPECT_EQ(grid.CursorBox, "Rechts_2");
    EXPECT_EQ(grid.CursorPos, 2);
}

TEST_F(Grid, TooltipsShowTheTextsAndLeaveTheLastRowWhenItLosesTheFocus) {
    rows[0] = {"left text", "right text"};
    appendRows(1);
    rows[1] = {"l1", "r1"};
    // Tooltips are copies made at certain moments, so changing the row vector does not alter them
    // by itself.
    EXPECT_EQ(grid.tooltip({Column::Links, 0}), "") << "renewed only at focus changes";

    // In a row that is not the last, a focused box renews its own tooltip only; the left one stays
    // empty here.
    grid.GotFocus({Column::Rechts, 0});
    EXPECT_EQ(grid.tooltip({Column::Rechts, 0}), "right text");
    EXPECT_EQ(grid.tooltip({Column::Links, 0}), "");
    grid.LostFocus({Column::Rechts, 0}, 0);

    // The left box of the last row takes both texts of its row.
    grid.GotFocus({Column::Links, 1});
    EXPECT_EQ(grid.tooltip({Column::Links, 1}), "l1");
    EXPECT_EQ(grid.tooltip({Column::Rechts, 1}), "r1");
    // The loss of focus takes the new left text into the left tooltip, but empties the right one
    // even though its text is still "r1".
    rows[1] = {"l1 typed", "r1"};
    grid.LostFocus({Column::Links, 1}, 0);
    EXPECT_EQ(grid.tooltip({Column::Links, 1}), "l1 typed");
    EXPECT_EQ(grid.tooltip({Column::Rechts, 1}), "") << "cleared as the last row lost the focus";
}

TEST(BoxNames, RoundTripAndRefuseOtherTexts) {
    EXPECT_EQ(boxName({Column::Links, 3}), "Links_3");
    EXPECT_EQ(boxName({Column::Rechts, 0}), "Rechts_0");
    struct Case {
        std::string name;
        std::optional<BoxRef> box;
    };
    // A name needs the exact column word, an underscore and a row number that fills the rest of
    // the text. A minus sign, trailing letters, a lower-case column or a number too large for a
    // row all give nullopt instead of a wrong box.
    const std::vector<Case> cases = {
        {"Links_3", BoxRef{Column::Links, 3}},
        {"Rechts_12", BoxRef{Column::Rechts, 12}},
        {"", std::nullopt},
        {"Links", std::nullopt},
        {"Links_", std::nullopt},
        {"Links_-1", std::nullopt},
        {"Links_2x", std::nullopt},
        {"links_2", std::nullopt},
        {"Midden_2", std::nullopt},
        {"Links_99999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseBoxName(c.name), c.box) << c.name;
}

TEST(GridLayout, TabPositionsKeepRowsTogetherAheadOfTheButtons) {
    // The position is twice the row, plus one for the right column: row 4 on the right gives 2 * 4
    // + 1 = 9.
    EXPECT_EQ(EditorGrid::tabIndex({Column::Links, 0}), 0);
    EXPECT_EQ(EditorGrid::tabIndex({Column::Rechts, 0}), 1);
    EXPECT_EQ(EditorGrid::tabIndex({Column::Links, 1}), 2);
    EXPECT_EQ(EditorGrid::tabIndex({Column::Rechts, 4}), 9);
}

TEST(GridLayout, TitleAndPixels) {
    const std::string title = editorTitle();
    EXPECT_EQ(title, std::string(7, ' ') + "replace:" + std::string(81, ' ') + "by:");
    // 7 spaces + 8 for "replace:" + 81 spaces + 3 for "by:" = 99.
    EXPECT_EQ(title.size(), 99u);
    // A twip is 1/1440 inch, so 9165 twips at 96 dpi are 9165 * 96 / 1440 = 611 pixels.
    EXPECT_EQ(twipsToPixels(9165, 96), 611);
    EXPECT_EQ(twipsToPixels(360, 96), 24);
    EXPECT_EQ(twipsToPixels(375, 96), 25);
    EXPECT_EQ(twipsToPixels(360, 144), 36);
    EXPECT_EQ(twipsToPixels(255, 96), 17);
}

TEST(GridLoad, RowsAlreadyInTheListArePlacedAsIfAppended) {
    ReplacementRows rows(9, ReplacementRow{"a", "b"});
    EditorGrid grid(rows);
    // Loading nine existing rows must end in the same state as eight appends: value 9, rows 3 to 8
    // in the band, the bar visible. The tooltips are filled too, without any focus change.
    grid.Form_Load('*');
    EXPECT_EQ(grid.LastRow(), 8);
    EXPECT_EQ(grid.rowAtSlot(5), 8);
    EXPECT_EQ(grid.scrollBar(), (ScrollBarState{1, 9, 9, true, 495 + 1800}));
    EXPECT_EQ(grid.tooltip({Column::Rechts, 3}), "b");
}

// The list reader appends and removes rows through the editor view.
using GridImport = EditorFixture;

TEST_F(GridImport, EndOfListRemovesTheAppendedRowAndShrinks) {
    disk.addFile("/lists/two.txt", "a|b\r\nc|d\r\n|||\r\n");
    // While reading, a third row is appended to take the next line; the line "|||" ends the list
    // and that spare row goes again, so the window shrinks back to two rows.
    ASSERT_TRUE(ImportReplacementList(s, "/lists/two.txt"));
    EXPECT_EQ(grid.LastRow(), 1);
    EXPECT_EQ(grid.windowHeight(), 1290 + kPitch);
    EXPECT_EQ(grid.buttonTop(), 960 + kPitch);
    EXPECT_EQ(grid.scrollBar().max, 2);
    EXPECT_EQ(grid.scrollBar().value, 2);
    EXPECT_FALSE(grid.scrollBar().visible);
    EXPECT_EQ(grid.tooltip({Column::Rechts, 1}), "d");
    // The request must name row 1, the last row kept, and not the removed row 2.
    EXPECT_EQ(grid.takeFocusRequest()->box, (BoxRef{Column::Links, 1}));
}

TEST_F(GridImport, EndOfListAfterSixRowsMovesTheRowsDown) {
    std::string file;
    for (int i = 0; i < 6; ++i) file += "l" + std::to_string(i) + "|r\r\n";
    disk.addFile("/lists/six.txt", file + "|||\r\n");
    ASSERT_TRUE(ImportReplacementList(s, "/lists/six.txt"));
    EXPECT_EQ(grid.LastRow(), 5);
    EXPECT_EQ(grid.windowHeight(), 1290 + 1800);
    // Without the spare seventh row the band moves down one slot, which puts row 0 back at the
    // top. The scroll bar, once shown, stays visible although six rows fit.
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(grid.rowAtSlot(slot), slot);
    EXPECT_TRUE(grid.scrollBar().visible) << "shown by the seventh row while reading";
    EXPECT_EQ(grid.scrollBar().max, 6);
    EXPECT_EQ(grid.scrollBar().value, 6);
}

TEST_F(GridImport, ALongListShowsItsLastRowsAtTheBottom) {
    std::string file;
    for (int i = 0; i < 10000; ++i)
        file += "l" + std::to_string(i) + "|r" + std::to_string(i) + "\r\n";
    disk.addFile("/lists/long.txt", file + "|||\r\n");
    ASSERT_TRUE(ImportReplacementList(s, "/lists/long.txt"));
    EXPECT_EQ(grid.LastRow(), 9999);
    // The bottom slot holds row 9999, so the top one holds 9999 - 5 = 9994.
    EXPECT_EQ(grid.rowAtSlot(0), 9994);
    EXPECT_EQ(grid.rowAtSlot(5), 9999);
    EXPECT_EQ(grid.scrollBar().max, 10000);
    grid.VScroll1_Change(1);
    EXPECT_EQ(grid.rowAtSlot(5), 0);
}

TEST_F(GridImport, ListChangedWithoutNoticeIsFollowed) {
    s.editor.rows.assign(3, ReplacementRow{"x", "y"});
    // The rows were replaced behind the grid's back, and RowsChanged has to catch up with any
    // difference: two rows more here, and two fewer further down.
    grid.RowsChanged();
    EXPECT_EQ(grid.LastRow(), 2);
    EXPECT_EQ(grid.windowHeight(), 1290 + 2 * kPitch);
    s.editor.rows.assign(1, ReplacementRow{});
    grid.RowsChanged();
    EXPECT_EQ(grid.LastRow(), 0);
    EXPECT_EQ(grid.windowHeight(), 1290);
}

}  // namespace
}  // namespace qm
