/*
 * Draws the grid's state into a fixed set of line edits and passes typing, keys, focus and
 * scrolling back to it. Typed text goes straight into the session's rows, while keys, buttons and
 * the scroll bar change the grid first and then call render, which binds the slots again from it.
 * While render runs, rebinding_ keeps the changes it makes to the boxes from being taken for the
 * user's. Rows arriving from a list read only schedule a render, so that many of them share one.
 * The grid must be loaded before the window first opens or takes rows, and reading_ holds back
 * commands and Enter during a read.
 */
#include "ui/replacements/frm_replacements.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <string_view>

#include "ui/main/frm_look.h"
#include "ui/replacements/editor_commands.h"
#include "ui/replacements/frm_list_file_dialogs.h"
#include "ui/replacements/row_commands.h"
#include "ui/session.h"

namespace qm {

namespace {

// Index of the wildcard button in layout::kButtons and buttons_; render writes its caption from
// the grid. The assertion stops the build when the table's order changes.
constexpr size_t kJokerButton = 6;
static_assert(std::string_view(layout::kButtons[kJokerButton].name) == "cmdJoker");

// Place of a column in Slot::box. The tab order relies on the left box being 0.
size_t columnIndex(Column c) {
    return c == Column::Links ? 0 : 1;
}

// A box without a row is named after its slot, such as "txtRechts_unused3", so that it can't be
// found under the name of a row it showed before.
QString boxObjectName(Column c, std::optional<int32_t> row, int slot) {
    const QString prefix =
        c == Column::Links ? QStringLiteral("txtLinks_") : QStringLiteral("txtRechts_");
    return row ? prefix + QString::number(*row)
               : prefix + QStringLiteral("unused") + QString::number(slot);
}

// Focus that comes and goes with the window's activation or a popup is not the
// box's own: the box keeps it.
bool ownFocusChange(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Counts the characters in the first utf16Index units; a surrogate pair counts once, at its high
// half. For "a", an emoji and "b", index 3 gives 2 and index 4 gives 3. An index outside the text
// is clamped, so a negative one gives 0.
int32_t characters(const QString& text, int utf16Index) {
    utf16Index = std::clamp<int>(utf16Index, 0, int(text.size()));
    int32_t n = 0;
    for (int i = 0; i < utf16Index; ++i) {
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
        ++n;
    }
    return n;
}

}  // namespace

// The slot stays the same for the box's life. The row is not kept here, because it changes with
// scrolling; the owner looks it up by slot.
RowBox::RowBox(FrmReplacements& owner, int slot, Column column, QWidget* parent)
    : QLineEdit(parent), owner_(owner), slot_(slot), column_(column) {}

// With a selection its end counts, not the caret, which stands at the start when the text was
// selected backwards.
int32_t RowBox::selectionEndInCharacters() const {
    return characters(text(), hasSelectedText() ? selectionEnd() : cursorPosition());
}

void RowBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (ownFocusChange(event->reason())) owner_.boxFocusIn(slot_, column_);
}

void RowBox::focusOutEvent(QFocusEvent* event) {
    // Before the line edit clears its selection.
    if (ownFocusChange(event->reason()))
        owner_.boxFocusOut(slot_, column_, selectionEndInCharacters());
    QLineEdit::focusOutEvent(event);
}

void RowBox::keyPressEvent(QKeyEvent* event) {
    int code = 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            code = kKeyEnter;
            break;
        case Qt::Key_Up:
            code = kKeyUp;
            break;
        case Qt::Key_Down:
            code = kKeyDown;
            break;
        default:
            break;
    }
    // The owner returns false when the slot has no row; the line edit then handles the key itself.
    if (code != 0 && owner_.boxKeyDown(slot_, column_, code)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RowBox::wheelEvent(QWheelEvent* event) {
    owner_.wheel(event);
}

FrmReplacements::FrmReplacements(Session& s, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      s_(s),
      grid_(s.editor.rows) {
    setObjectName(QStringLiteral("frmReplacements"));
    ownDialogs_ = std::make_unique<QtListFileDialogs>(this);
    dialogs_ = ownDialogs_.get();
    // The system's scroll-bar colour as the background.
    QPalette p = palette();
    p.setColor(QPalette::Window, ui::scrollBarColour());
    setPalette(p);
    setWindowIcon(ui::programIcon());
    setAutoFillBackground(true);
    setWindowTitle(QString::fromStdString(editorTitle()));
    buildWidgets();
    // Registered only now, because calls through EditorView render into the widgets built above.
    s_.io.editor = this;
    render();
}

// Takes the wildcard as it stands at the first call; later calls leave the grid alone.
void FrmReplacements::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    grid_.Form_Load(s_.lists.gJoker);
}

// Another editor may have registered itself since; its pointer is left in place.
FrmReplacements::~FrmReplacements() {
    if (s_.io.editor == this) s_.io.editor = nullptr;
}

// Moves the event filter along, so that only the current main window's Close closes the editor.
// Null detaches it.
void FrmReplacements::setMainWindow(QWidget* main) {
    if (main_) main_->removeEventFilter(this);
    main_ = main;
    if (main_) main_->installEventFilter(this);
}

void FrmReplacements::attachTo(QWidget* main, std::function<void()>& openEditor) {
    setMainWindow(main);
    // The hook holds this window's pointer, so it may be called only while the editor lives.
    openEditor = [this] { imList_Click(); };
}

// Null brings back the window's own dialogs. Others are not owned and must outlive their use here.
// The button actions read dialogs_ at the click, so a change takes effect at once.
void FrmReplacements::setFileDialogs(ListFileDialogs* dialogs) {
    dialogs_ = dialogs ? dialogs : ownDialogs_.get();
}

// Widths use the vertical resolution too, which gives both directions one scale.
int FrmReplacements::px(int twips) const {
    return twipsToPixels(twips, logicalDpiY());
}

void FrmReplacements::buildWidgets() {
    const QFont font = ui::msSansSerifFont(true);
    QPalette boxPalette = palette();
    boxPalette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    boxPalette.setColor(QPalette::Text, Qt::black);
    for (int slot = 0; slot < layout::kBandRows; ++slot) {
        for (Column c : {Column::Links, Column::Rechts}) {
            auto* box = new RowBox(*this, slot, c, this);
            box->setFont(font);
            box->setPalette(boxPalette);
            box->hide();
            // Typing is stored in the row that the slot shows at that moment, and needs no render
            // since the box has the text already. The rebinding_ test keeps bindSlot's setText
            // from being written back as if typed.
            connect(box, &QLineEdit::textChanged, this, [this, slot, c](const QString& t) {
                if (rebinding_) return;
                const std::optional<BoxRef> ref = boxAt(slot, c);
                if (!ref) return;
                ReplacementRow& row = s_.editor.rows[size_t(ref->row)];
                (c == Column::Links ? row.left : row.right) = t.toStdString();
            });
            slots_[size_t(slot)].box[columnIndex(c)] = box;
        }
    }

    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("VScroll1"));
    scroll_->setFocusPolicy(Qt::WheelFocus);
    // A click beside the thumb moves by one band; the thumb shows the band's share.
    scroll_->setSingleStep(1);
    scroll_->setPageStep(layout::kBandRows);
    scroll_->installEventFilter(this);
    // Changes by the user and by wheel arrive here; render blocks the signal when it sets the
    // value itself.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (rebinding_) return;
        grid_.VScroll1_Change(value);
        render();
    });

    // Paired with layout::kButtons by position: a button added or moved there needs its action at
    // the same index here.
    const std::array<std::function<void()>, layout::kButtons.size()> actions = {
        [this] { cmdOK_Click(s_); },
        [this] { cmdSaveList_Click(s_, grid_, *dialogs_); },
        [this] { cmdImport_Click(s_, grid_, *dialogs_); },
        [this] { cmdReset_Click(s_, grid_); },
        [this] { cmdDeleteEmpty_Click(s_, grid_); },
        [this] { cmdMirror_Click(grid_); },
        [this] { cmdJoker_Click(grid_); },
        [this] { cmdCRLF_Click(grid_); },
    };
    for (size_t i = 0; i < layout::kButtons.size(); ++i) {
        const layout::ButtonPlace& place = layout::kButtons[i];
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(place.name));
        if (place.caption) b->setText(QString::fromUtf8(place.caption));
        b->setToolTip(QString::fromUtf8(place.tooltip));
        b->setAutoDefault(false);
        // The action is copied into the connection, as the array ends with this function.
        connect(b, &QPushButton::clicked, this, [this, run = actions[i]] { command(run); });
        buttons_[i] = b;
    }
    buttons_[kJokerButton]->setFont(font);

    // Tab order: the boxes row by row, left before right, then the buttons.
    QWidget* previous = nullptr;
    // Qt orders tabs pair by pair, so each widget is linked to the one chained before it.
    auto chain = [&previous](QWidget* w) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    };
    for (Slot& slot : slots_) {
        chain(slot.box[0]);
        chain(slot.box[1]);
    }
    // Found by object name, so the scroll bar and the buttons must have been named before this.
    for (const char* name : layout::kTabOrderAfterBoxes)
        chain(findChild<QWidget*>(QString::fromLatin1(name)));
}

// Runs one command at a time. A list read yields to the event queue, so a second click can arrive
// while the first still runs; it is dropped, not queued. The render at the end shows what the
// command changed in the grid.
void FrmReplacements::command(const std::function<void()>& run) {
    if (reading_) return;
    reading_ = true;  // Import and X read a list; the others are over at once
    run();
    reading_ = false;
    render();
}

// None for an unbound slot, and also for a row that the grid no longer has: slots are bound only
// in render, so until then one may still name a removed row.
std::optional<BoxRef> FrmReplacements::boxAt(int slot, Column column) const {
    const std::optional<int32_t> row = slots_[size_t(slot)].row;
    if (!row || !grid_.exists({column, *row})) return std::nullopt;
    return BoxRef{column, *row};
}

// Null when the row is not in the band; an unbound slot matches no row.
RowBox* FrmReplacements::boxOf(BoxRef box) const {
    for (const Slot& slot : slots_)
        if (slot.row == box.row) return slot.box[columnIndex(box.column)];
    return nullptr;
}

// Focus moved by applyFocus is skipped here, since applyFocus tells the grid itself and the grid
// would otherwise hear of it twice.
void FrmReplacements::boxFocusIn(int slot, Column column) {
    if (rebinding_) return;
    if (const std::optional<BoxRef> box = boxAt(slot, column)) {
        grid_.GotFocus(*box);
        showTooltips();
    }
}

void FrmReplacements::boxFocusOut(int slot, Column column, int32_t selectionEnd) {
    if (rebinding_) return;
    if (const std::optional<BoxRef> box = boxAt(slot, column)) {
        grid_.LostFocus(*box, selectionEnd);
        showTooltips();
    }
}

bool FrmReplacements::boxKeyDown(int slot, Column column, int keyCode) {
    const std::optional<BoxRef> box = boxAt(slot, column);
    if (!box) return false;
    // Enter counts as handled but does nothing during a read; Up and Down still reach the grid.
    if (reading_ && keyCode == kKeyEnter) return true;
    grid_.KeyDown(*box, keyCode);
    // Shows the changed rows and carries out a focus request that the key may have left in the
    // grid.
    render();
    return true;
}

// Only listens: the events go on to the main window and the scroll bar as usual.
bool FrmReplacements::eventFilter(QObject* watched, QEvent* event) {
    // The main window closes only as the program ends.
    if (watched == main_ && event->type() == QEvent::Close) close();
    if (watched == scroll_) {
        if (event->type() == QEvent::FocusIn) grid_.VScroll1_GotFocus();
        if (event->type() == QEvent::FocusOut) grid_.VScroll1_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void FrmReplacements::closeEvent(QCloseEvent* event) {
    // No close box: OK is the way back to the main window. Closing by the
    // program (Exit) still closes.
    if (event->spontaneous()) {
        // Spontaneous events come from the window system, as with Alt+F4; the close() in
        // eventFilter is not one of them.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void FrmReplacements::wheelEvent(QWheelEvent* event) {
    wheel(event);
}

void FrmReplacements::wheel(QWheelEvent* event) {
    if (!scroll_->isVisible()) {
        // Without a scroll bar there is nothing to move, so the event is left to the parent.
        event->ignore();
        return;
    }
    // A wheel notch is 120: a delta of 240 lowers the value by 2, and -120 raises it by 1. The
    // scroll bar keeps the value in its range, and its valueChanged does the rest.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) scroll_->setValue(scroll_->value() - steps);
    event->accept();
}

// Renders once when the event loop runs again, however many calls came before. An import of 500
// rows starts one timer; the rowsChanged at its end renders directly and clears the flag, so the
// timer then finds nothing to do.
void FrmReplacements::scheduleRender() {
    if (renderPending_) return;
    renderPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (renderPending_) render();
    });
}

// Makes a slot show the given row, or hides both its boxes when there is none. The row is set
// first, since boxAt goes by it.
void FrmReplacements::bindSlot(int slotIndex, std::optional<int32_t> row) {
    Slot& slot = slots_[size_t(slotIndex)];
    slot.row = row;
    for (Column c : {Column::Links, Column::Rechts}) {
        RowBox* box = slot.box[columnIndex(c)];
        box->setObjectName(boxObjectName(c, row, slotIndex));
        if (!row) {
            box->hide();
            continue;
        }
        const QString text = QString::fromStdString(grid_.text({c, *row}));
        // Setting even the same text would move the caret to the end and drop the selection, so a
        // box that is being typed in is left alone.
        if (box->text() != text) box->setText(text);
        const int left = c == Column::Links ? layout::kLeftBoxLeft : layout::kRightBoxLeft;
        box->setGeometry(px(left), px(grid_.top(*row)), px(layout::kBoxWidth),
                         px(layout::kBoxHeight));
        box->show();
    }
}

void FrmReplacements::render() {
    renderPending_ = false;
    rebinding_ = true;

    // The box that has the focus now, and its caret, to follow its row.
    std::optional<BoxRef> focusedBefore;
    int selStart = -1, selLength = 0, cursor = 0;
    int32_t selEndChars = 0;
    // Must come before bindSlot: afterwards boxAt would name the slot's new row, and a new text
    // would have moved the caret.
    for (int i = 0; i < layout::kBandRows; ++i) {
        for (Column c : {Column::Links, Column::Rechts}) {
            RowBox* box = slots_[size_t(i)].box[columnIndex(c)];
            if (!box->hasFocus()) continue;
            focusedBefore = boxAt(i, c);
            selStart = box->selectionStart();
            selLength = box->selectionLength();
            cursor = box->cursorPosition();
            selEndChars = box->selectionEndInCharacters();
        }
    }

    setFixedSize(px(layout::kWindowWidth), px(grid_.windowHeight()));
    for (int i = 0; i < layout::kBandRows; ++i) bindSlot(i, grid_.rowAtSlot(i));
    for (size_t i = 0; i < layout::kButtons.size(); ++i) {
        const layout::ButtonPlace& place = layout::kButtons[i];
        buttons_[i]->setGeometry(px(place.left), px(grid_.buttonTop()), px(place.width),
                                 px(layout::kButtonHeight));
    }
    // "&" would be taken as a mnemonic and not shown.
    buttons_[kJokerButton]->setText(
        QString::fromStdString(grid_.jokerCaption).replace(QLatin1Char('&'), QStringLiteral("&&")));

    const ScrollBarState& bar = grid_.scrollBar();
    {
        const QSignalBlocker block(scroll_);
        // The range goes first, because setValue clamps to the range in force. With the signals
        // let through, either call could start another render inside this one.
        scroll_->setRange(bar.min, bar.max);
        scroll_->setValue(bar.value);
    }
    scroll_->setGeometry(px(layout::kScrollLeft), px(layout::kScrollTop), px(layout::kScrollWidth),
                         px(bar.height));
    scroll_->setVisible(bar.visible);

    // Comes after the binding, as the focus can only go to a box that already shows its row, and
    // before the tooltips, as it may change the grid's focus.
    applyFocus(focusedBefore, selStart, selLength, cursor, selEndChars);
    showTooltips();
    rebinding_ = false;
}

// Settles the focus after the slots were bound: a request from the grid goes first, then the row
// that had the focus, then a widget outside the boxes. The boxes' own focus events are ignored
// during render, so the grid is told of each change here.
void FrmReplacements::applyFocus(std::optional<BoxRef> focusedBefore, int selStart, int selLength,
                                 int cursor, int32_t selEndChars) {
    const std::optional<FocusRequest> request = grid_.takeFocusRequest();
    // A request for a row outside the band is passed over and the cases below apply. Inside it,
    // boxOf relies on the row being bound to a slot.
    if (request && grid_.shown(request->box.row)) {
        RowBox* target = boxOf(request->box);
        // The old box is reported lost before the new one is reported as having the focus. When
        // both are the same, the grid hears nothing.
        if (focusedBefore && *focusedBefore != request->box)
            grid_.LostFocus(*focusedBefore, selEndChars);
        if (!target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
        if (!focusedBefore || *focusedBefore != request->box) grid_.GotFocus(request->box);
        if (request->caretToEnd) {
            target->deselect();
            target->setCursorPosition(int(target->text().size()));
        }
        return;
    }
    if (!focusedBefore) return;
    if (RowBox* same = boxOf(*focusedBefore); same && grid_.shown(focusedBefore->row)) {
        // The row kept the focus; its box may stand in another band position now.
        if (!same->hasFocus()) {
            // When a row moves from slot 3 to slot 2, the focus and the selection or caret move to
            // the box there. The grid is not told, because for it the same box still has the
            // focus.
            same->setFocus(Qt::OtherFocusReason);
            if (selLength > 0) {
                same->setSelection(selStart, selLength);
            } else {
                same->setCursorPosition(cursor);
            }
        }
        return;
    }
    // The row left the band: its box loses the focus to the scroll bar that moved it.
    grid_.LostFocus(*focusedBefore, selEndChars);
    if (scroll_->isVisible()) {
        scroll_->setFocus(Qt::OtherFocusReason);
    } else {
        // A hidden scroll bar can't take the focus, so the OK button gets it.
        buttons_[0]->setFocus(Qt::OtherFocusReason);
    }
}

void FrmReplacements::showTooltips() {
    for (const Slot& slot : slots_) {
        if (!slot.row) continue;
        for (Column c : {Column::Links, Column::Rechts})
            slot.box[columnIndex(c)]->setToolTip(
                QString::fromStdString(grid_.tooltip({c, *slot.row})));
    }
}

// Needs the size that render sets. placed_ then lets later openings keep the place the user moved
// the window to; only editorReopened centres again.
void FrmReplacements::centre() {
    if (QScreen* sc = screen()) {
        const QRect area = sc->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    placed_ = true;
}

// The editor is shown before the main window hides, so that one of them is on the screen
// throughout.
void FrmReplacements::imList_Click() {
    ensureLoaded();
    render();
    if (!placed_) centre();
    show();
    raise();
    activateWindow();
    if (main_) main_->hide();
}

void FrmReplacements::rowsChanged() {
    ensureLoaded();
    // The list is complete, so commands and Enter work again from here.
    reading_ = false;
    grid_.RowsChanged();
    render();
}

void FrmReplacements::rowAppended() {
    ensureLoaded();
    reading_ = true;  // the start-up import comes here without a command
    grid_.RowAppended();
    scheduleRender();
}

// Leaves the main window and the active window as they are, unlike imList_Click.
void FrmReplacements::showEditor() {
    ensureLoaded();
    render();
    if (!placed_) centre();
    show();
}

void FrmReplacements::editorReopened() {
    loaded_ = true;  // RefreshFormReplacements has loaded the grid afresh
    render();
    centre();
    show();
    raise();
    activateWindow();
    if (main_) main_->hide();
}

// Without a main window the editor just hides.
void FrmReplacements::hideEditorShowMain() {
    hide();
    if (main_) main_->show();
}

void FrmReplacements::setTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
}

std::string FrmReplacements::title() const {
    return windowTitle().toStdString();
}

}  // namespace qm
