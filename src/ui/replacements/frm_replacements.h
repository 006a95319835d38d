#pragma once
// frmReplacements, the replacement list editor: the grid of left and right
// boxes with its scroll bar and the eight buttons, bound to EditorGrid. Only
// the six rows of the visible band have widgets; they are bound again to
// other rows as the rows scroll, so a list of any length costs six rows.
//
// Object names: the boxes "txtLinks_<row>" and "txtRechts_<row>" for the rows
// they show, the scroll bar "VScroll1", the buttons as in layout::kButtons.
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ui/replacements/editor_grid.h"
#include "ui/replacements/editor_view.h"
#include "ui/replacements/list_commands.h"

class QPushButton;
class QScrollBar;

namespace qm {

struct Session;
class FrmReplacements;

// One box of a band position: reports its focus changes (with the selection's
// end taken before Qt clears the selection) and the grid's keys.
class RowBox : public QLineEdit {
  public:
    RowBox(FrmReplacements& owner, int slot, Column column, QWidget* parent);

    // The end of the selection, or the caret, in characters (not UTF-16 units).
    int32_t selectionEndInCharacters() const;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    FrmReplacements& owner_;
    int slot_;
    Column column_;
};

class FrmReplacements : public QWidget, public EditorView {
  public:
    // Becomes the session's editor view for its lifetime.
    explicit FrmReplacements(Session& s, QWidget* parent = nullptr);
    ~FrmReplacements() override;

    EditorGrid& grid() { return grid_; }
    // The window shown again by OK, hidden by opening the editor; the editor
    // closes with it (Exit).
    void setMainWindow(QWidget* main);
    // setMainWindow, and the main window's imList hook opens the editor.
    void attachTo(QWidget* main, std::function<void()>& openEditor);
    // The open and save dialogs; by default Qt file dialogs.
    void setFileDialogs(ListFileDialogs* dialogs);

    // A click on the main window's imList: the editor shows, the main window hides.
    void imList_Click();

    // EditorView
    void rowsChanged() override;
    void rowAppended() override;
    void showEditor() override;
    void editorReopened() override;
    void hideEditorShowMain() override;
    void setTitle(const std::string& title) override;
    std::string title() const override;

    // What the boxes report.
    void boxFocusIn(int slot, Column column);
    void boxFocusOut(int slot, Column column, int32_t selectionEnd);
    // True when the key was the grid's (Enter, Up, Down).
    bool boxKeyDown(int slot, Column column, int keyCode);
    // The wheel over the window or a box moves the shown scroll bar.
    void wheel(QWheelEvent* event);

  protected:
    void closeEvent(QCloseEvent* event) override;
    // The wheel moves the scroll bar, over the boxes too.
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Slot {
        RowBox* box[2] = {nullptr, nullptr};
        std::optional<int32_t> row;
    };

    void buildWidgets();
    // Form_Load on first need (opening, or the list reader filling rows), so
    // the wildcard button takes the wildcard that start-up read.
    void ensureLoaded();
    void command(const std::function<void()>& run);
    // Shows the grid as it stands: size, rows of the band, buttons, scroll bar, focus.
    void render();
    void scheduleRender();
    void bindSlot(int slot, std::optional<int32_t> row);
    void applyFocus(std::optional<BoxRef> focusedBefore, int selStart, int selLength, int cursor,
                    int32_t selEndChars);
    void showTooltips();
    void centre();
    RowBox* boxOf(BoxRef box) const;
    std::optional<BoxRef> boxAt(int slot, Column column) const;
    int px(int twips) const;

    Session& s_;
    EditorGrid grid_;
    std::array<Slot, layout::kBandRows> slots_;
    std::array<QPushButton*, layout::kButtons.size()> buttons_{};
    QScrollBar* scroll_ = nullptr;
    QWidget* main_ = nullptr;
    std::unique_ptr<ListFileDialogs> ownDialogs_;
    ListFileDialogs* dialogs_ = nullptr;
    bool rebinding_ = false;
    // A list is being read: it yields to the event queue between rows, and the
    // commands and Enter wait until it has done, so the rows it fills stay put.
    bool reading_ = false;
    bool renderPending_ = false;
    bool placed_ = false;
    bool loaded_ = false;
};

}  // namespace qm
