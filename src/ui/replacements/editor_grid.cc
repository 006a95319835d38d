/*
 * Derives the place and visibility of each box from two numbers, the last row's index and the
 * pitches scrolled up. Growing the list repeats a one-row step, a single removal has its own step,
 * and larger cuts place everything afresh. These steps set the scroll bar and PrevScrollValue
 * together, because the next user scroll is measured from that value. A focus move is only noted,
 * for the window to take once it has reported an event.
 */
#include "ui/replacements/editor_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "settings/wildcard.h"

namespace qm {

namespace {

// Handed out by reference for boxes that do not exist, so it has to outlive the call.
const std::string kNoText;

constexpr int kColumns = 2;

size_t columnIndex(Column c) {
    return c == Column::Links ? 0 : 1;
}

}  // namespace

std::string boxName(BoxRef box) {
    return (box.column == Column::Links ? "Links_" : "Rechts_") + std::to_string(box.row);
}

std::optional<BoxRef> parseBoxName(const std::string& name) {
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos) return std::nullopt;
    const std::string column = name.substr(0, underscore);
    BoxRef box;
    if (column == "Links") {
        box.column = Column::Links;
    } else if (column == "Rechts") {
        box.column = Column::Rechts;
    } else {
        return std::nullopt;
    }
    const char* first = name.data() + underscore + 1;
    const char* last = name.data() + name.size();
    // from_chars would accept a minus sign, so "Links_-1" is refused here. The test after it
    // refuses trailing text such as "Links_3x" and numbers too large for the row.
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
    const auto [end, err] = std::from_chars(first, last, box.row);
    if (err != std::errc() || end != last) return std::nullopt;
    return box;
}

std::string editorTitle() {
    return std::string(7, ' ') + "replace:" + std::string(81, ' ') + "by:";
}

int twipsToPixels(int twips, double dotsPerInch) {
    // At 96 dots per inch a row pitch of 360 gives 360 * 96 / 1440 = 24 pixels.
    return int(std::lround(double(twips) * dotsPerInch / 1440.0));
}

EditorGrid::EditorGrid(ReplacementRows& rows) : rows_(rows) {
    Form_Load(0);
}

void EditorGrid::Form_Load(uint8_t gJoker) {
    if (rows_.empty()) rows_.emplace_back();
    CursorBox.clear();
    CursorPos = 0;
    PrevScrollValue = 0;
    ScrollFocus_SET = false;
    jokerCaption = isWildcardByte(gJoker) ? std::string(1, char(gJoker)) : std::string();
    tooltips_.clear();
    placeFor(int32_t(rows_.size()));
    for (int32_t i = 0; i <= lastRow_; ++i) renewTooltips(i);
    // placeFor dropped any earlier request, and with a single row no append step has made a new
    // one. With more rows the last step has already asked for the last row.
    if (lastRow_ == 0) requestFocus({Column::Links, 0}, false);
}

// Starts from one row at the design size and replays the append steps. For 8 rows, five steps grow
// the window and two scroll, which leaves shift_ at 2 and the scroll bar's value at 8.
void EditorGrid::placeFor(int32_t rowCount) {
    lastRow_ = 0;
    shift_ = 0;
    windowHeight_ = layout::kWindowHeight;
    buttonTop_ = layout::kButtonTop;
    scrollBar_ = ScrollBarState{};
    PrevScrollValue = 0;
    focus_.reset();
    resizeTooltips();
    while (lastRow_ + 1 < rowCount) appendSteps();
}

void EditorGrid::AppendRow() {
    rows_.emplace_back();
    RowAppended();
}

void EditorGrid::RowAppended() {
    // lastRow_ is an index, so lastRow_ + 2 means the list holds exactly one row that is not
    // placed yet. Any other difference needs the full comparison.
    if (int32_t(rows_.size()) == lastRow_ + 2) {
        appendSteps();
    } else {
        RowsChanged();
    }
}

void EditorGrid::appendSteps() {
    const int32_t r = lastRow_;
    // AddRow: the new boxes start empty, with empty tooltips.
    if (int32_t(tooltips_.size()) < r + 2) tooltips_.resize(size_t(r) + 2);
    tooltips_[size_t(r) + 1] = {};
    if (r < layout::kBandRows - 1) {
        // Up to six rows the window grows instead of scrolling, so a leftover offset is undone
        // first and row 0 stands at the top again.
        if (shift_ != 0) ScrollRows(-shift_);
        GrowForm(1);
        requestFocus({Column::Links, r + 1}, false);
    } else {
        // The new row comes into the band's bottom position, wherever the band
        // had been scrolled to, so the scroll bar's value keeps naming that row.
        ScrollRows(r + 1 - (layout::kBandRows - 1) - shift_);
    }
    // Raised only after ScrollRows, which recognises an append by a row existing beyond lastRow_
    // and asks for the focus there.
    lastRow_ = r + 1;
    scrollBar_.max = lastRow_ + 1;
    scrollBar_.value = lastRow_ + 1;
    // The grid sets the value itself and has placed the rows already.
    PrevScrollValue = scrollBar_.value;
}

void EditorGrid::RowsChanged() {
    if (rows_.empty()) rows_.emplace_back();
    const int32_t newLast = int32_t(rows_.size()) - 1;
    // A list of unchanged length matches none of the three cases: its rows keep their places and
    // only the tooltips are renewed.
    if (newLast == lastRow_ - 1) {
        removeLastRowSteps();
    } else if (newLast > lastRow_) {
        while (lastRow_ < newLast) appendSteps();
    } else if (newLast < lastRow_) {
        placeFor(newLast + 1);
    }
    resizeTooltips();
    for (int32_t i = 0; i <= lastRow_; ++i) renewTooltips(i);
}

void EditorGrid::removeLastRowSteps() {
    --lastRow_;
    resizeTooltips();
    // lastRow_ is already lowered here. Going from eight rows to seven makes it 6, and the scroll
    // brings shift_ to 1; going from six to five makes it 4, and the window shrinks by one pitch.
    if (lastRow_ > layout::kBandRows - 2) {
        ScrollRows(lastRow_ - (layout::kBandRows - 1) - shift_);
    } else {
        GrowForm(-1);
    }
    // The scroll bar follows the shorter list, so that its maximum still puts
    // the last row in the bottom position.
    scrollBar_.max = lastRow_ + 1;
    scrollBar_.value = lastRow_ + 1;
    PrevScrollValue = scrollBar_.value;
    // ScrollRows asks for no focus during a removal, since the list has no row past lastRow_, so
    // it is done here.
    requestFocus({Column::Links, lastRow_}, false);
}

void EditorGrid::GrowForm(int n) {
    windowHeight_ += n * layout::kRowPitch;
    scrollBar_.height += n * layout::kRowPitch;
    buttonTop_ += n * layout::kRowPitch;
}

void EditorGrid::ScrollRows(int n) {
    // A scroll with fewer than six rows placed does not bring up the bar.
    if (lastRow_ > layout::kBandRows - 2) scrollBar_.visible = true;
    shift_ += n;
    // Only while a row is being appended does row LastRow + 1 exist.
    if (!ScrollFocus_SET && int32_t(rows_.size()) > lastRow_ + 1) {
        requestFocus({Column::Links, lastRow_ + 1}, false);
    }
}

void EditorGrid::KeyDown(BoxRef box, int keyCode) {
    if (!exists(box)) return;
    switch (keyCode) {
        case kKeyEnter:
            if (box.row == lastRow_) AppendRow();
            break;
        case kKeyDown:
        case kKeyUp: {
            const BoxRef target{box.column, box.row + (keyCode == kKeyDown ? 1 : -1)};
            // Up from row 0 and Down from the last row give rows that do not exist. shown()
            // refuses those as well as rows outside the band, so the arrow keys never scroll.
            if (shown(target.row)) requestFocus(target, false);
            break;
        }
        default:
            break;
    }
}

void EditorGrid::GotFocus(BoxRef box) {
    if (!exists(box)) return;
    if (box == BoxRef{Column::Links, lastRow_}) renewTooltips(lastRow_);
    tooltipRef(box) = text(box);
}

void EditorGrid::LostFocus(BoxRef box, int32_t selectionEnd) {
    if (!exists(box)) return;
    // Both tooltips of the last row are emptied, then the one of the box losing the focus is set
    // again below. The other stays empty until a later renewal, such as the left box getting the
    // focus.
    if (box.row == lastRow_) tooltips_[size_t(lastRow_)] = {};
    CursorBox = boxName(box);
    CursorPos = std::max<int32_t>(0, selectionEnd);
    tooltipRef(box) = text(box);
}

void EditorGrid::VScroll1_Change(int value) {
    value = std::clamp(value, scrollBar_.min, scrollBar_.max);
    scrollBar_.value = value;
    // Only the difference is scrolled. With ten rows, going from 10 to 7 takes shift_ from 4 to 1
    // and puts the seventh row at the bottom.
    ScrollRows(value - PrevScrollValue);
    PrevScrollValue = value;
}

int EditorGrid::top(int32_t row) const {
    return layout::kFirstTop + layout::kRowPitch * (row - shift_);
}

bool EditorGrid::shown(int32_t row) const {
    if (row < 0 || row > lastRow_) return false;
    // With shift_ 2, row 7 stands at 360 + 360 * 5 = 2160, the lowest visible place, and row 8 at
    // 2520 is just outside the band.
    const int t = top(row);
    return t > layout::kBandAbove && t < layout::kBandBelow;
}

std::optional<int32_t> EditorGrid::rowAtSlot(int slot) const {
    if (slot < 0 || slot >= layout::kBandRows) return std::nullopt;
    // shift_ is negative when the bar's value is below six, so the upper slots can give a negative
    // row; shown() turns those into no row.
    const int32_t row = shift_ + slot;
    if (!shown(row)) return std::nullopt;
    return row;
}

const std::string& EditorGrid::tooltip(BoxRef box) const {
    if (!exists(box) || size_t(box.row) >= tooltips_.size()) return kNoText;
    return tooltips_[size_t(box.row)][columnIndex(box.column)];
}

const std::string& EditorGrid::text(BoxRef box) const {
    if (box.row < 0 || size_t(box.row) >= rows_.size()) return kNoText;
    const ReplacementRow& r = rows_[size_t(box.row)];
    return box.column == Column::Links ? r.left : r.right;
}

int EditorGrid::tabIndex(BoxRef box) {
    return kColumns * box.row + (box.column == Column::Rechts ? 1 : 0);
}

void EditorGrid::renewTooltips(int32_t row) {
    if (row < 0 || size_t(row) >= rows_.size() || size_t(row) >= tooltips_.size()) return;
    tooltips_[size_t(row)] = {rows_[size_t(row)].left, rows_[size_t(row)].right};
}

void EditorGrid::requestFocus(BoxRef box, bool caretToEnd) {
    // A later request replaces an earlier one, so a run of appends ends in one focus move, to the
    // last row.
    focus_ = FocusRequest{box, caretToEnd};
}

std::optional<FocusRequest> EditorGrid::takeFocusRequest() {
    std::optional<FocusRequest> f = focus_;
    focus_.reset();
    return f;
}

void EditorGrid::resizeTooltips() {
    tooltips_.resize(size_t(lastRow_) + 1);
}

std::string& EditorGrid::tooltipRef(BoxRef box) {
    // There is no range check here; callers test exists() first.
    return tooltips_[size_t(box.row)][columnIndex(box.column)];
}

}  // namespace qm
