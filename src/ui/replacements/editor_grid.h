#pragma once
// The replacement list editor's grid without a window toolkit: the rows (held
// in EditorState::rows), where their boxes stand, how the window grows to six rows
// and then scrolls, the scroll bar, the keys, and the focus tracking that the
// row commands use to insert at the caret.
//
// Measures are in 1/1440 inch. Every row stands one pitch (360) below the row
// above it, so the rows are placed by one number: how many pitches they have
// moved up. A box shows only while its top lies in the band 360 .. 2160, six
// rows. The scroll bar's value names, counted from 1, the row in the band's
// bottom position; the grid keeps it so whatever moved the rows.
//
// The window binds a grid to its widgets: it reports the user's events here,
// then redraws from the grid and carries out the focus move it asks for.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/replacement_table.h"

namespace qm {

enum class Column { Links, Rechts };

// One box of the grid: a column and a row index from 0.
struct BoxRef {
    Column column = Column::Links;
    int32_t row = 0;
    bool operator==(const BoxRef&) const = default;
};

// "Links_3", "Rechts_0": the form CursorBox names a box in.
std::string boxName(BoxRef box);
// The box a CursorBox text names; none for "" or anything else.
std::optional<BoxRef> parseBoxName(const std::string& name);

// Key codes of the box's key-down event.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyDown = 40;

namespace layout {
inline constexpr int kWindowWidth = 9165;
inline constexpr int kWindowHeight = 1290;  // the client area, without the title bar
inline constexpr int kLeftBoxLeft = 360;
inline constexpr int kRightBoxLeft = 4560;
inline constexpr int kBoxWidth = 4215;
inline constexpr int kBoxHeight = 375;
inline constexpr int kFirstTop = 360;
inline constexpr int kRowPitch = 360;
inline constexpr int kBandAbove = 359;   // a box shows while its top is above this
inline constexpr int kBandBelow = 2519;  // and below this
inline constexpr int kBandRows = 6;
inline constexpr int kScrollLeft = 8880;
inline constexpr int kScrollTop = 360;
inline constexpr int kScrollWidth = 255;
inline constexpr int kScrollHeight = 495;
inline constexpr int kButtonTop = 960;
inline constexpr int kButtonHeight = 255;

struct ButtonPlace {
    const char* name;
    int left;
    int width;
    const char* caption;  // nullptr: the wildcard character
    const char* tooltip;
};
// The eight buttons, left to right.
inline constexpr std::array<ButtonPlace, 8> kButtons = {{
    {"cmdOK", 360, 855, "OK", "use the above replacements"},
    {"cmdSaveList", 1440, 855, "Save", "to file"},
    {"cmdImport", 2520, 975, "Import", "from file"},
    {"cmdReset", 3720, 855, "Reset", "clear entries"},
    {"cmdDeleteEmpty", 4800, 975, "X", "clear empty rows"},
    {"cmdMirror", 6000, 975, "<-|->", "mirror"},
    {"cmdJoker", 7200, 495, nullptr, "wildcard"},
    {"cmdCRLF", 7920, 975, "[CRLF]", "carriage return, line feed"},
}};
// Tab order after the boxes: OK, the scroll bar, then the other buttons.
inline constexpr std::array<const char*, 9> kTabOrderAfterBoxes = {
    "cmdOK",          "VScroll1",  "cmdSaveList", "cmdImport", "cmdReset",
    "cmdDeleteEmpty", "cmdMirror", "cmdCRLF",     "cmdJoker"};
}  // namespace layout

// The window's title: the two words stand above the two columns.
std::string editorTitle();
inline constexpr const char* kImportingTitle = "         one moment please ...";

// A measure in 1/1440 inch as whole pixels at dotsPerInch, rounded.
int twipsToPixels(int twips, double dotsPerInch);

struct ScrollBarState {
    int min = 1;
    int max = 10;
    int value = 1;
    bool visible = false;
    int height = layout::kScrollHeight;
    bool operator==(const ScrollBarState&) const = default;
};

// Where the window should move the focus; caretToEnd puts the caret at the end
// of the box's text.
struct FocusRequest {
    BoxRef box;
    bool caretToEnd = false;
};

class EditorGrid {
  public:
    // Works on rows, which must outlive the grid and always hold one row at least.
    explicit EditorGrid(ReplacementRows& rows);

    // Loading the window: LastRow 0, the scroll bar 1 to 10 and hidden, the
    // design size, empty fields and tooltips; the wildcard button's caption
    // from gJoker (none for 0 or a code that is no wildcard, isWildcardByte). Rows beyond the
    // first already in the list are then placed as if appended.
    void Form_Load(uint8_t gJoker);

    int32_t LastRow() const { return lastRow_; }
    ReplacementRows& rows() { return rows_; }
    const ReplacementRows& rows() const { return rows_; }

    // Append row, as by Enter in the last row: an empty row after the last one.
    void AppendRow();
    // The steps of Append row for a row that already stands at the end of the
    // list (the list reader appends it itself).
    void RowAppended();
    // The list was changed as a whole (read from a file): the grid follows it.
    // One row fewer is the list reader's removal of the row it appended last.
    // Every box's tooltip becomes its text.
    void RowsChanged();

    // The window, the scroll bar and the eight buttons grow by n rows (or shrink).
    void GrowForm(int n);
    // Every row moves up n rows (down for negative n); only the band shows.
    void ScrollRows(int n);

    // Events of the boxes and the scroll bar.
    void KeyDown(BoxRef box, int keyCode);
    void GotFocus(BoxRef box);
    // selectionEnd: the end of the box's selection, or its caret, in characters.
    void LostFocus(BoxRef box, int32_t selectionEnd);
    // The user moved the scroll bar (VScroll1_Change and VScroll1_Scroll).
    void VScroll1_Change(int value);
    void VScroll1_GotFocus() { ScrollFocus_SET = true; }
    void VScroll1_LostFocus() { ScrollFocus_SET = false; }

    // Where things stand.
    int top(int32_t row) const;
    bool shown(int32_t row) const;
    // The row whose boxes stand in band position slot (0 at the top), if any.
    std::optional<int32_t> rowAtSlot(int slot) const;
    int windowHeight() const { return windowHeight_; }
    int buttonTop() const { return buttonTop_; }
    const ScrollBarState& scrollBar() const { return scrollBar_; }
    const std::string& tooltip(BoxRef box) const;
    // The box's text; "" for a box that does not exist.
    const std::string& text(BoxRef box) const;
    bool exists(BoxRef box) const { return box.row >= 0 && box.row <= lastRow_; }
    // The tab position: the boxes in row order, left before right, then the buttons.
    static int tabIndex(BoxRef box);

    // Sets both tooltips of a row to its texts (after a command changed them).
    void renewTooltips(int32_t row);
    void requestFocus(BoxRef box, bool caretToEnd);
    // The focus move asked for since the last call, taken once.
    std::optional<FocusRequest> takeFocusRequest();

    // Fields of the editor.
    std::string CursorBox;
    int32_t CursorPos = 0;
    int PrevScrollValue = 0;
    bool ScrollFocus_SET = false;
    std::string jokerCaption;  // the wildcard button's caption, from gJoker at loading

  private:
    void appendSteps();
    void placeFor(int32_t rowCount);
    void removeLastRowSteps();
    void resizeTooltips();
    std::string& tooltipRef(BoxRef box);

    ReplacementRows& rows_;
    int32_t lastRow_ = 0;
    int32_t shift_ = 0;  // pitches the rows have moved up
    int windowHeight_ = layout::kWindowHeight;
    int buttonTop_ = layout::kButtonTop;
    ScrollBarState scrollBar_;
    std::vector<std::array<std::string, 2>> tooltips_;
    std::optional<FocusRequest> focus_;
};

}  // namespace qm
