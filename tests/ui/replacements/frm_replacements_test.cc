// The editor window on the offscreen platform, driven by its widgets' names.
#include "ui/replacements/frm_replacements.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "settings/settings_file.h"
#include "support/fake_main_view.h"
#include "support/memory_disk.h"
#include "ui/main/frm_quillmask.h"
#include "ui/options/options_state.h"
#include "ui/replacements/fake_list_file_dialogs.h"
#include "ui/replacements/frm_list_file_dialogs.h"
#include "ui/replacements/list_file.h"
#include "ui/session.h"

namespace qm {
namespace {

using testing::FakeMainView;
using testing::MemoryDisk;

using FakeDialogs = testing::FakeListFileDialogs;

// Keeps the editor's title at every yield.
class TitleWatchingView : public FakeMainView {
  public:
    // The title is recorded before events are processed, so the list shows what the window said
    // when the running work yielded. Processing events then lets the window handle what is
    // waiting, as it would in the program.
    void yield() override {
        FakeMainView::yield();
        if (watched) titles.push_back(watched->windowTitle().toStdString());
        QCoreApplication::processEvents();
    }
    // Not owned, and null means that nothing is recorded. A test that builds a new editor must
    // point this at it before anything yields.
    QWidget* watched = nullptr;
    std::vector<std::string> titles;
};

// Gives UTF-8, so titles and captions can be compared with plain std::string values.
std::string text(const QString& q) {
    return q.toStdString();
}

// Types text into a box: key by key for ASCII, as an input method would for the rest.
void typeInto(QLineEdit* box, const QString& t) {
    // Collects neighbouring non-ASCII characters and inserts them together before the next key,
    // which keeps the order of the text. It also keeps the two halves of a surrogate pair in one
    // insert.
    QString run;
    for (QChar c : t) {
        if (c.unicode() < 128) {
            if (!run.isEmpty()) box->insert(run);
            run.clear();
            QTest::keyClicks(box, QString(c));
        } else {
            run += c;
        }
    }
    if (!run.isEmpty()) box->insert(run);
}

}  // namespace

// Each test function gets a new disk, session, main window and editor from init, and cleanup
// destroys them again. Tests reach widgets by object name and check both what the window shows and
// what the session holds.
class FrmReplacementsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void layoutMatchesTheDesign();
    void tabOrderKeepsRowsAheadOfTheButtons();
    void enterInTheLastRowAddsARow();
    void seventhRowScrollsAndTheScrollBarMovesTheBand();
    void arrowsMoveBetweenRows();
    void wheelOverTheBoxesMovesTheScrollBar();
    void cursorPosAfterAClickAndAfterASelection();
    void crlfInsertsAtTheCaretThenAtTheEnd();
    void wildcardInsertsIntoLeftBoxesOnly();
    void mirrorTwiceGivesTheRowsBack();
    void deleteEmptyRowsOnTheExample();
    void okSetsTheWildcardFlagsBuildsTheTableAndReturns();
    void imListOpensTheEditorAndResetKeepsTheMainWindowHidden();
    void theMainWindowsImListOpensTheEditorAndItsExitClosesIt();
    void saveThenImportGivesTheSameRows();
    void rowsThatAreNoUtf8KeepTheirBytesInTheBoxes();
    void saveAsksBeforeReplacingAFile();
    void importShowsOneMomentPleaseAndCancelLeavesOneRow();
    void aLongListImportsScrollsAndApplies();
    void startUpImportFillsTheEditorAndAppliesTheList();
    void fileDialogsAreSetUpAsAsked();
    void sevenRowsScreenshot();

  private:
    // Null when no box has that name. The box names follow the rows shown: after scrolling, the
    // same widget answers to another row, and a row outside the band has no box. Look a box up
    // again after any append or scroll rather than keeping the pointer.
    QLineEdit* box(const QString& name) const;
    QLineEdit* left(int row) const { return box(QStringLiteral("txtLinks_%1").arg(row)); }
    QLineEdit* right(int row) const { return box(QStringLiteral("txtRechts_%1").arg(row)); }
    QPushButton* button(const char* name) const;
    QScrollBar* scrollBar() const;
    void clickButton(const char* name);
    void clickInto(QLineEdit* b);
    void typeRows(const ReplacementRows& rows);
    void pressEnter(QLineEdit* b) { QTest::keyClick(b, Qt::Key_Return); }
    // Converts with the editor's own resolution, so the expected sizes hold on any screen: 360
    // twips are 24 pixels at 96 dpi and 36 at 144.
    int px(int twips) const { return twipsToPixels(twips, editor->logicalDpiY()); }

    std::unique_ptr<MemoryDisk> disk;
    std::unique_ptr<TitleWatchingView> view;
    std::unique_ptr<Session> s;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<FrmReplacements> editor;
    // Points into ownedDialogs and is valid only between init and cleanup.
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<FakeDialogs> ownedDialogs;
};

// Builds from the inside out: the session keeps pointers to the disk and the view, and the editor
// works on the session, so each must exist before the next.
void FrmReplacementsTest::init() {
    disk = std::make_unique<MemoryDisk>();
    disk->addFolder("/data");
    disk->addFolder("/lists");
    view = std::make_unique<TitleWatchingView>();
    SessionServices io;
    io.disk = disk.get();
    io.view = view.get();
    io.dataFolder = "/data";
    io.paths = kPosixPaths;
    s = std::make_unique<Session>(io);
    view->attach(*s);
    s->lists.gJoker = '*';
    s->lists.gSeparator = "|";
    // A bare widget stands for the main window; the editor only has to hide and show it.
    mainWindow = std::make_unique<QWidget>();
    mainWindow->setObjectName(QStringLiteral("frmQuillmask"));
    mainWindow->show();
    editor = std::make_unique<FrmReplacements>(*s);
    editor->setMainWindow(mainWindow.get());
    ownedDialogs = std::make_unique<FakeDialogs>();
    dialogs = ownedDialogs.get();
    // Without this a click on Save or Import would open a real dialog and wait for a user.
    editor->setFileDialogs(dialogs);
    view->watched = editor.get();
    // Opens the editor as the main window's button would, which also hides the main window.
    editor->imList_Click();
    // A widget reports hasFocus only in the active window, so the focus checks in the tests depend
    // on this wait.
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
}

// Destroys in the reverse order of use: the editor goes first because it refers to the session,
// the main window and the dialogs, and the session goes before the view and disk it points to.
void FrmReplacementsTest::cleanup() {
    editor.reset();
    mainWindow.reset();
    s.reset();
    view.reset();
    disk.reset();
    ownedDialogs.reset();
}

QLineEdit* FrmReplacementsTest::box(const QString& name) const {
    return editor->findChild<QLineEdit*>(name);
}

QPushButton* FrmReplacementsTest::button(const char* name) const {
    return editor->findChild<QPushButton*>(QString::fromLatin1(name));
}

QScrollBar* FrmReplacementsTest::scrollBar() const {
    return editor->findChild<QScrollBar*>(QStringLiteral("VScroll1"));
}

// A real mouse click rather than a call of the slot: the box then loses the focus first, and that
// is when the grid notes the box and caret which the insert buttons use. A failed QVERIFY2 here
// returns from this helper only; the calling test goes on.
void FrmReplacementsTest::clickButton(const char* name) {
    QPushButton* b = button(name);
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

void FrmReplacementsTest::clickInto(QLineEdit* b) {
    QVERIFY(b);
    // Four pixels from the right edge lies beyond a short text, so the caret ends up behind the
    // last character and typing appends.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 4, b->height() / 2));
    QVERIFY(b->hasFocus());
}

// Types each row into the boxes through the keyboard, Enter in the last row
// between rows.
void FrmReplacementsTest::typeRows(const ReplacementRows& rows) {
    // Expects a fresh editor with one empty row and the focus in its left box, since the first
    // pass types without pressing Enter.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) pressEnter(left(int(i) - 1));
        // Fetched after Enter, because from the seventh row on the append gives the boxes new rows
        // and names.
        QLineEdit* l = left(int(i));
        QVERIFY(l && l->hasFocus());
        typeInto(l, QString::fromStdString(rows[i].left));
        clickInto(right(int(i)));
        typeInto(right(int(i)), QString::fromStdString(rows[i].right));
        // Back to the left box, so that every row ends with the focus in the same place.
        clickInto(l);
    }
}

void FrmReplacementsTest::layoutMatchesTheDesign() {
    QCOMPARE(text(editor->windowTitle()),
             std::string(7, ' ') + "replace:" + std::string(81, ' ') + "by:");
    QCOMPARE(editor->size(), QSize(px(9165), px(1290)));
    // Equal minimum and maximum sizes keep the user from resizing the window; its height changes
    // only with the number of rows.
    QCOMPARE(editor->minimumSize(), editor->maximumSize());
    const Qt::WindowFlags flags = editor->windowFlags();
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    QCOMPARE(left(0)->geometry(), QRect(px(360), px(360), px(4215), px(375)));
    // The left box ends at 360 + 4215 = 4575, 15 twips past the start of the right one, so at 96
    // dpi the two frames share one pixel.
    QCOMPARE(right(0)->geometry(), QRect(px(4560), px(360), px(4215), px(375)));
    QVERIFY(left(0)->font().bold());
    QCOMPARE(left(0)->font().pointSizeF(), 9.75);
    QCOMPARE(left(0)->text(), QString());
    QCOMPARE(left(0)->toolTip(), QString());
    QVERIFY(!scrollBar()->isVisible());
    QCOMPARE(scrollBar()->minimum(), 1);
    QCOMPARE(scrollBar()->maximum(), 10);
    // The bar is placed already while hidden; 10 is its design maximum, replaced by the row count
    // at the first append.
    QCOMPARE(scrollBar()->geometry(), QRect(px(8880), px(360), px(255), px(495)));

    struct Expected {
        const char* name;
        int left, width;
        const char* caption;
        const char* tooltip;
    };
    // Left edges and widths are in twips; the top of 960 and the height of 255 are the same for
    // the whole button row.
    const Expected buttons[] = {
        {"cmdOK", 360, 855, "OK", "use the above replacements"},
        {"cmdSaveList", 1440, 855, "Save", "to file"},
        {"cmdImport", 2520, 975, "Import", "from file"},
        {"cmdReset", 3720, 855, "Reset", "clear entries"},
        {"cmdDeleteEmpty", 4800, 975, "X", "clear empty rows"},
        {"cmdMirror", 6000, 975, "<-|->", "mirror"},
        {"cmdJoker", 7200, 495, "*", "wildcard"},
        {"cmdCRLF", 7920, 975, "[CRLF]", "carriage return, line feed"},
    };
    for (const Expected& e : buttons) {
        QPushButton* b = button(e.name);
        QVERIFY2(b, e.name);
        QCOMPARE(b->geometry(), QRect(px(e.left), px(960), px(e.width), px(255)));
        QCOMPARE(text(b->text()), std::string(e.caption));
        QCOMPARE(text(b->toolTip()), std::string(e.tooltip));
    }
    QVERIFY(button("cmdJoker")->font().bold());
}

void FrmReplacementsTest::tabOrderKeepsRowsAheadOfTheButtons() {
    pressEnter(left(0));  // two rows
    // The order is not simply left to right: the scroll bar comes straight after OK, and cmdCRLF
    // before cmdJoker although it stands to the right of it.
    const QStringList expected = {"txtLinks_0", "txtRechts_0",    "txtLinks_1",  "txtRechts_1",
                                  "cmdOK",      "VScroll1",       "cmdSaveList", "cmdImport",
                                  "cmdReset",   "cmdDeleteEmpty", "cmdMirror",   "cmdCRLF",
                                  "cmdJoker"};
    // The focus chain from the first box, without the band's unused boxes.
    QStringList seen;
    QWidget* w = left(0);
    // The focus chain is a ring, so the walk ends when it is back at the first box; the bound of
    // 40 names stops it if it never gets there.
    do {
        const QString name = w->objectName();
        if ((name.startsWith("txt") && !name.contains("unused")) || name.startsWith("cmd") ||
            name == "VScroll1")
            seen << name;
        w = w->nextInFocusChain();
    } while (w != left(0) && seen.size() < 40);
    QCOMPARE(seen, expected);
}

void FrmReplacementsTest::enterInTheLastRowAddsARow() {
    clickInto(right(0));
    typeInto(right(0), "abc");
    // Enter counts in the right box as well, and the focus then goes to the left box of the new
    // row.
    pressEnter(right(0));
    QVERIFY(left(1));
    QVERIFY(left(1)->isVisible());
    QVERIFY(left(1)->hasFocus());
    QCOMPARE(left(1)->text(), QString());
    QCOMPARE(left(1)->toolTip(), QString());
    QCOMPARE(left(1)->y(), px(720));
    QCOMPARE(editor->height(), px(1290 + 360));
    QCOMPARE(button("cmdOK")->y(), px(960 + 360));
    QVERIFY(!scrollBar()->isVisible());
    QCOMPARE(scrollBar()->maximum(), 2);
    QCOMPARE(scrollBar()->value(), 2);
    // Typed text is already in the session's rows, without OK being pressed.
    QCOMPARE(s->editor.rows, (ReplacementRows{{"", "abc"}, {}}));

    // Enter in a row that is not the last adds nothing.
    pressEnter(left(0));
    QCOMPARE(s->editor.rows.size(), size_t(2));
    QCOMPARE(editor->height(), px(1290 + 360));
}

void FrmReplacementsTest::seventhRowScrollsAndTheScrollBarMovesTheBand() {
    // Five times Enter makes six rows, the tallest window: 1290 + 5 * 360.
    for (int i = 0; i < 5; ++i) pressEnter(left(i));
    QCOMPARE(editor->height(), px(1290 + 1800));
    QVERIFY(!scrollBar()->isVisible());
    pressEnter(left(5));
    QCOMPARE(editor->height(), px(1290 + 1800));
    // Row 0 has left the band and its boxes now carry other row numbers, so the name is no longer
    // found.
    QVERIFY(!left(0));
    QVERIFY(left(6)->hasFocus());
    QCOMPARE(left(6)->y(), px(2160));
    QCOMPARE(left(1)->y(), px(360));
    QVERIFY(scrollBar()->isVisible());
    QCOMPARE(scrollBar()->maximum(), 7);
    QCOMPARE(scrollBar()->value(), 7);
    QCOMPARE(scrollBar()->height(), px(495 + 1800));

    // Value 6 puts row 5 in the bottom position and brings row 0 back at the top, while row 6
    // loses its box.
    scrollBar()->setValue(6);
    QVERIFY(left(0) && left(0)->isVisible());
    QCOMPARE(left(0)->y(), px(360));
    QCOMPARE(left(5)->y(), px(2160));
    QVERIFY(!left(6));

    scrollBar()->setValue(1);
    QVERIFY(left(0));
    QCOMPARE(left(0)->y(), px(2160));
    QVERIFY(!left(1));
    int shownBoxes = 0;
    // At value 1 only row 0 is in the band, at the bottom; its two boxes are visible and the other
    // ten are hidden.
    for (QLineEdit* b : editor->findChildren<QLineEdit*>()) shownBoxes += b->isVisible() ? 1 : 0;
    QCOMPARE(shownBoxes, 2);
}

void FrmReplacementsTest::arrowsMoveBetweenRows() {
    for (int i = 0; i < 6; ++i) pressEnter(left(i));  // seven rows, row 0 above the band
    clickInto(right(3));
    QTest::keyClick(right(3), Qt::Key_Down);
    QVERIFY(right(4)->hasFocus());
    QTest::keyClick(right(4), Qt::Key_Up);
    QVERIFY(right(3)->hasFocus());
    // Row 6 is the last, so Down has nowhere to go and the focus stays.
    clickInto(left(6));
    QTest::keyClick(left(6), Qt::Key_Down);
    QVERIFY(left(6)->hasFocus());
    clickInto(left(1));
    // Row 0 exists but is above the band. The arrow neither moves the focus nor scrolls to it,
    // which is why the value is still 7 at the end.
    QTest::keyClick(left(1), Qt::Key_Up);
    QVERIFY(left(1)->hasFocus());
    QVERIFY(!left(0));
    QCOMPARE(scrollBar()->value(), 7);
}

void FrmReplacementsTest::wheelOverTheBoxesMovesTheScrollBar() {
    // Sends the event straight to a box. One wheel click is 120 units, and a positive count turns
    // the wheel up, towards lower rows.
    const auto wheel = [](QWidget* w, int clicks) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * clicks), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    wheel(left(0), -1);  // the scroll bar is hidden: nothing moves
    QCOMPARE(scrollBar()->value(), 1);
    for (int i = 0; i < 7; ++i) pressEnter(left(i));  // eight rows
    // Eight rows start at value 8, and two clicks up give 6, with row 5 at the bottom.
    wheel(left(5), 2);
    QCOMPARE(scrollBar()->value(), 6);
    QCOMPARE(left(5)->y(), px(2160));
    // Five clicks down from 6 would give 11; the bar stops at its maximum of 8, which shows row 7
    // at the bottom.
    wheel(right(3), -5);
    QCOMPARE(scrollBar()->value(), 8);
    QCOMPARE(left(7)->y(), px(2160));
}

void FrmReplacementsTest::cursorPosAfterAClickAndAfterASelection() {
    clickInto(left(0));
    typeInto(left(0), "abcdefgh");
    // A click into the middle of the text, then a button that changes nothing.
    const QRect r = left(0)->rect();
    QTest::mouseClick(left(0), Qt::LeftButton, {}, QPoint(r.width() / 8, r.height() / 2));
    // Where the click lands depends on the font, so the position is read back instead of assumed;
    // the check that follows only makes sure it is inside the text.
    const int clicked = left(0)->cursorPosition();
    QVERIFY2(clicked > 0 && clicked < 8, QByteArray::number(clicked));
    clickButton("cmdSaveList");  // its dialog cancelled
    QCOMPARE(editor->grid().CursorBox, std::string("Links_0"));
    QCOMPARE(editor->grid().CursorPos, int32_t(clicked));

    // A selection made from right to left ends at its larger end, counted in
    // characters: the first one takes two UTF-16 units.
    clickInto(right(0));
    typeInto(right(0), QString::fromUtf8("\xF0\x9F\x98\x80"
                                         "bcdef"));
    // Position 6 in UTF-16 units lies between "e" and "f", as the first character takes units 0
    // and 1. Two steps left with Shift select "de" and leave the caret at 4.
    right(0)->setCursorPosition(6);
    QTest::keyClick(right(0), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(right(0), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(right(0)->selectedText(), QString("de"));
    clickButton("cmdSaveList");  // its dialog cancelled
    QCOMPARE(editor->grid().CursorBox, std::string("Rechts_0"));
    // The selection ends at unit 6, which is 5 characters, and CursorPos counts characters.
    // Storing the unit count would put later inserts one place too far right here.
    QCOMPARE(editor->grid().CursorPos, 5);
}

void FrmReplacementsTest::crlfInsertsAtTheCaretThenAtTheEnd() {
    clickInto(left(0));
    typeInto(left(0), "abcd");
    QTest::keyClick(left(0), Qt::Key_Left);
    QTest::keyClick(left(0), Qt::Key_Left);
    // Two steps left from the end of "abcd" put the caret after "b", and the insert goes there.
    clickButton("cmdCRLF");
    QCOMPARE(left(0)->text(), QString("ab[CRLF]cd"));
    QVERIFY(left(0)->hasFocus());
    // After an insert the caret stands at the end of the text, not behind the inserted part, so
    // the second press appends.
    QCOMPARE(left(0)->cursorPosition(), int(left(0)->text().size()));
    clickButton("cmdCRLF");
    QCOMPARE(left(0)->text(), QString("ab[CRLF]cd[CRLF]"));
    QCOMPARE(s->editor.rows[0].left, std::string("ab[CRLF]cd[CRLF]"));

    clickInto(right(0));
    typeInto(right(0), "xy");
    QTest::keyClick(right(0), Qt::Key_Home);
    // With the caret at position 0 the text goes in front; position 0 must not be mistaken for
    // having no position.
    clickButton("cmdCRLF");
    QCOMPARE(right(0)->text(), QString("[CRLF]xy"));
}

void FrmReplacementsTest::wildcardInsertsIntoLeftBoxesOnly() {
    // An ampersand wildcard is shown, not taken as a mnemonic, and inserted as itself.
    s->lists.gJoker = '&';
    // Reset also renews the caption of the wildcard button, which still shows the wildcard loaded
    // before.
    clickButton("cmdReset");
    // Qt takes a single ampersand in a button text as a shortcut mark, so the caption needs two to
    // show one. The inserted text must have only one.
    QCOMPARE(button("cmdJoker")->text(), QString("&&"));
    clickInto(left(0));
    typeInto(left(0), "ab");
    clickButton("cmdJoker");
    QCOMPARE(left(0)->text(), QString("ab&"));
    s->lists.gJoker = '*';
    clickButton("cmdReset");

    clickInto(left(0));
    typeInto(left(0), "Jan");
    QTest::keyClick(left(0), Qt::Key_Left);
    // The caret stands before "n", so the wildcard splits the name into "Ja" and "n".
    clickButton("cmdJoker");
    QCOMPARE(left(0)->text(), QString("Ja*n"));
    clickInto(right(0));
    typeInto(right(0), "Piet");
    // The last focused box was a right one, and there the button changes nothing.
    clickButton("cmdJoker");
    QCOMPARE(right(0)->text(), QString("Piet"));
    QCOMPARE(s->editor.rows[0], (ReplacementRow{"Ja*n", "Piet"}));
}

void FrmReplacementsTest::mirrorTwiceGivesTheRowsBack() {
    // Includes a row with an empty left text and a row that is empty altogether, since mirroring
    // must neither drop nor move such rows.
    typeRows({{"a", "b"}, {"", "only right"}, {"", ""}});
    const ReplacementRows before = s->editor.rows;
    clickButton("cmdMirror");
    QCOMPARE(left(1)->text(), QString("only right"));
    QCOMPARE(right(0)->text(), QString("a"));
    // The tooltips have to follow the swapped texts, not only the boxes.
    QCOMPARE(left(1)->toolTip(), QString("only right"));
    clickButton("cmdMirror");
    QCOMPARE(s->editor.rows, before);
    QCOMPARE(left(0)->text(), QString("a"));
    QCOMPARE(right(1)->text(), QString("only right"));
    QCOMPARE(left(2)->text(), QString());
    QCOMPARE(right(2)->text(), QString());
}

void FrmReplacementsTest::deleteEmptyRowsOnTheExample() {
    typeRows({{"a", "b"}, {"", ""}, {"c", "d"}, {"", ""}});
    QCOMPARE(s->editor.rows.size(), size_t(4));
    clickButton("cmdDeleteEmpty");
    // Both empty rows go, the one in the middle and the one at the end, and the others keep their
    // order.
    QCOMPARE(s->editor.rows, (ReplacementRows{{"a", "b"}, {"c", "d"}}));
    QCOMPARE(left(0)->text(), QString("a"));
    QCOMPARE(right(1)->text(), QString("d"));
    QVERIFY(!left(2));
    QCOMPARE(editor->height(), px(1290 + 360));
    QCOMPARE(s->editor.SubstitutieFile, std::string("/data/temp.dat"));
    // The command leaves the remaining rows in a list file in the data folder, closed by the line
    // "|||", and that file becomes the current list file.
    QCOMPARE(disk->contents("/data/temp.dat"), std::string("a|b\r\nc|d\r\n|||\r\n"));
    QVERIFY(editor->isVisible());
    QVERIFY(!mainWindow->isVisible());
}

void FrmReplacementsTest::okSetsTheWildcardFlagsBuildsTheTableAndReturns() {
    typeRows({{"a*b", "c"}, {"d", "e*"}});
    clickButton("cmdOK");
    QCOMPARE(s->editor.table.JokerLeft, (std::vector<bool>{true, false}));
    QCOMPARE(s->editor.table.JokerRight, (std::vector<bool>{false, true}));
    QCOMPARE(s->editor.table.N_Replacements, 2);
    QCOMPARE(s->editor.table.LeftText, (std::vector<std::string>{"a*b", "d"}));
    QCOMPARE(s->editor.table.RightText, (std::vector<std::string>{"c", "e*"}));
    // "a*b" leaves "b" after its wildcard; "d" has none, so its tail is empty.
    QCOMPARE(s->editor.table.LeftTail, (std::vector<std::string>{"b", ""}));
    QVERIFY(!editor->isVisible());
    QVERIFY(mainWindow->isVisible());

    // Shown again, the rows are there as they were.
    editor->imList_Click();
    // OK only hides the editor: its rows survive and come back unchanged the next time it is
    // opened.
    QVERIFY(editor->isVisible());
    QVERIFY(!mainWindow->isVisible());
    QCOMPARE(left(0)->text(), QString("a*b"));
    QCOMPARE(right(1)->text(), QString("e*"));
}

void FrmReplacementsTest::imListOpensTheEditorAndResetKeepsTheMainWindowHidden() {
    QVERIFY(editor->isVisible());
    QVERIFY(!mainWindow->isVisible());
    typeRows({{"a", "b"}, {"c", "d"}});
    // Set by hand to show that Reset clears the rows but not the name of the current list file.
    s->editor.SubstitutieFile = "/lists/kept.txt";
    clickButton("cmdReset");
    // The editor keeps at least one row, so clearing leaves a single empty one at the design
    // height.
    QCOMPARE(s->editor.rows, (ReplacementRows{{}}));
    QCOMPARE(left(0)->text(), QString());
    QVERIFY(!left(1));
    QCOMPARE(editor->height(), px(1290));
    QVERIFY(editor->isVisible());
    QVERIFY(!mainWindow->isVisible());
    QCOMPARE(s->editor.SubstitutieFile, std::string("/lists/kept.txt"));
    QCOMPARE(s->editor.table.N_Replacements, 0);
}

void FrmReplacementsTest::theMainWindowsImListOpensTheEditorAndItsExitClosesIt() {
    ui::FrmQuillmask frmQuillmask;
    frmQuillmask.attach(*s, nullptr);
    // Already opened by init, so it is hidden first; otherwise the click on imList would prove
    // nothing.
    editor->hide();
    // Ties the editor to a real main window in place of the bare widget, so that the click on
    // imList reaches the editor.
    editor->attachTo(&frmQuillmask, frmQuillmask.openEditor);
    frmQuillmask.showCentered();
    QVERIFY(QTest::qWaitForWindowExposed(&frmQuillmask));
    auto* imList = frmQuillmask.findChild<QAbstractButton*>(QStringLiteral("imList"));
    QVERIFY(imList);
    imList->click();
    QVERIFY(editor->isVisible());
    QVERIFY(!frmQuillmask.isVisible());
    clickButton("cmdOK");
    QVERIFY(!editor->isVisible());
    QVERIFY(frmQuillmask.isVisible());

    // The program ends while the editor is open (a stop signal): both close.
    imList->click();
    QVERIFY(editor->isVisible());
    frmQuillmask.closeWindows();
    QVERIFY(!editor->isVisible());
    QVERIFY(!frmQuillmask.isVisible());
    // The main window is a local that dies at the end of this function, while the editor lives
    // until cleanup and must not keep a pointer to it.
    editor->setMainWindow(nullptr);
}

void FrmReplacementsTest::saveThenImportGivesTheSameRows() {
    // Covers what a list file could spoil: an empty left text, a wildcard, a [CRLF] mark and
    // letters outside ASCII.
    const ReplacementRows rows = {{"Jan", "Piet"}, {"", "x"}, {"a*b", "c[CRLF]"}, {"é", "ü"}};
    typeRows(rows);
    dialogs->answer("/lists/round");
    clickButton("cmdSaveList");
    // The dialog answered without an extension, and the fake passes answers on unchanged, so
    // ".txt" was added by the save command.
    QCOMPARE(s->editor.SubstitutieFile, std::string("/lists/round.txt"));
    QCOMPARE(dialogs->saves.size(), size_t(1));
    QCOMPARE(dialogs->saves[0].filter, std::string("Text (*.txt)|*.txt"));
    QCOMPARE(dialogs->saves[0].defaultExt, std::string("txt"));
    // Empties the editor, so the rows compared below can only have come from the file.
    clickButton("cmdReset");
    QCOMPARE(s->editor.rows.size(), size_t(1));
    dialogs->answer("/lists/round.txt");
    clickButton("cmdImport");
    QCOMPARE(s->editor.rows, rows);
    QCOMPARE(left(3)->text(), QString("é"));
    QCOMPARE(right(2)->text(), QString("c[CRLF]"));
    QCOMPARE(left(3)->toolTip(), QString("é"));
    QCOMPARE(editor->height(), px(1290 + 3 * 360));
    // A second Save presets the dialog from the current list file.
    dialogs->answer(std::nullopt);
    clickButton("cmdSaveList");
    // The path of the current list is split into its folder and its file name for the dialog.
    QCOMPARE(dialogs->saves.back().initDir, std::string("/lists"));
    QCOMPARE(dialogs->saves.back().fileName, std::string("round.txt"));
}

// The boxes show a stand-in for a byte that is no UTF-8; the row keeps it, and
// the list saved again holds the bytes it was read from.
void FrmReplacementsTest::rowsThatAreNoUtf8KeepTheirBytesInTheBoxes() {
    const std::string list = "Jos\xe9|X\r\nJan|\xff\xfe\r\na|b||\r\n";
    disk->addFile("/lists/latin1.txt", list);
    dialogs->answer("/lists/latin1.txt");
    clickButton("cmdImport");
    // The last line, "a|b||", is a row and the end of the list in one, so it gives a third row.
    QCOMPARE(s->editor.rows, (ReplacementRows{{"Jos\xe9", "X"}, {"Jan", "\xff\xfe"}, {"a", "b"}}));
    // U+FFFD is only what the box displays; were it written back to the row, the byte 0xE9 would
    // be lost at the next save.
    QCOMPARE(left(0)->text(), QString("Jos") + QChar(0xFFFD));
    dialogs->answer("/lists/again.txt");
    clickButton("cmdSaveList");
    QCOMPARE(disk->contents("/lists/again.txt"), list);
}

void FrmReplacementsTest::saveAsksBeforeReplacingAFile() {
    disk->addFile("/lists/old.txt", "old");
    typeRows({{"x", "y"}});
    // Queued before the click, because the question comes up and is answered while the click is
    // being handled.
    view->answerNext(Answer::Cancel);
    dialogs->answer("/lists/old.txt");
    clickButton("cmdSaveList");
    QCOMPARE(view->questions.size(), size_t(1));
    QCOMPARE(view->questions[0].text, std::string("File already exists, replace ?"));
    QVERIFY(view->questions[0].buttons == Buttons::OkCancel);
    // Cancel must leave the old contents and must not make the file the current list.
    QCOMPARE(disk->contents("/lists/old.txt"), std::string("old"));
    QCOMPARE(s->editor.SubstitutieFile, std::string());

    view->answerNext(Answer::Ok);
    dialogs->answer("/lists/old.txt");
    clickButton("cmdSaveList");
    // The end mark "||" follows directly on the last row, without a closing line of its own.
    QCOMPARE(disk->contents("/lists/old.txt"), std::string("x|y||\r\n"));
    QCOMPARE(s->editor.SubstitutieFile, std::string("/lists/old.txt"));
}

void FrmReplacementsTest::importShowsOneMomentPleaseAndCancelLeavesOneRow() {
    std::string file;
    // Long enough for the import to yield at least once; titles are recorded only at a yield.
    for (int i = 0; i < 600; ++i) file += "l" + std::to_string(i) + "|r\r\n";
    disk->addFile("/lists/in.txt", file + "|||\r\n");
    typeRows({{"old", "rows"}});
    dialogs->answer("/lists/in.txt");
    clickButton("cmdImport");
    QVERIFY(!view->titles.empty());
    QCOMPARE(view->titles.front(), std::string("         one moment please ..."));
    // The waiting text has to be replaced by the normal title when the import is done.
    QCOMPARE(text(editor->windowTitle()), editorTitle());
    QCOMPARE(s->editor.rows.size(), size_t(600));
    QCOMPARE(left(599)->text(), QString("l599"));

    s->editor.SubstitutieFile = "/lists/in.txt";
    clickButton("cmdImport");  // cancelled
    QCOMPARE(dialogs->opens.size(), size_t(2));
    // The old rows are gone even though no file was chosen, but the name of the current list file
    // stays.
    QCOMPARE(s->editor.rows, (ReplacementRows{{}}));
    QCOMPARE(left(0)->text(), QString());
    QCOMPARE(editor->height(), px(1290));
    QCOMPARE(s->editor.SubstitutieFile, std::string("/lists/in.txt"));
}

void FrmReplacementsTest::aLongListImportsScrollsAndApplies() {
    std::string file;
    for (int i = 0; i < 10000; ++i)
        file += "left" + std::to_string(i) + "|right" + std::to_string(i) + "\r\n";
    disk->addFile("/lists/long.txt", file + "|||\r\n");
    dialogs->answer("/lists/long.txt");
    clickButton("cmdImport");
    QCOMPARE(s->editor.rows.size(), size_t(10000));
    // Six rows of two boxes serve any number of rows; scrolling gives them other rows instead of
    // creating more widgets.
    QCOMPARE(editor->findChildren<QLineEdit*>().size(), qsizetype(12));
    QCOMPARE(left(9999)->text(), QString("left9999"));
    QCOMPARE(left(9999)->y(), px(2160));
    QVERIFY(left(9999)->hasFocus());
    QCOMPARE(scrollBar()->maximum(), 10000);
    // Value 500 puts row 499 at the bottom, and so row 494, five higher, at the top of the band.
    scrollBar()->setValue(500);
    QCOMPARE(right(499)->text(), QString("right499"));
    QCOMPARE(right(499)->y(), px(2160));
    QCOMPARE(left(494)->y(), px(360));
    clickButton("cmdOK");
    // OK takes all rows of the list, not only the six in the band.
    QCOMPARE(s->editor.table.N_Replacements, 10000);
    QCOMPARE(s->editor.table.RightText[9999], std::string("right9999"));
}

void FrmReplacementsTest::startUpImportFillsTheEditorAndAppliesTheList() {
    // A program just started: the editor exists but has not been opened.
    editor.reset();
    mainWindow->hide();
    // Cleared so that the wildcard can only come from the "jok=#" line of Init.dat.
    s->lists.gJoker = 0;
    s->editor.rows.assign(1, ReplacementRow{});
    // No file dialogs are set this time, as the path of the list comes from Init.dat.
    editor = std::make_unique<FrmReplacements>(*s);
    editor->setMainWindow(mainWindow.get());
    view->watched = editor.get();
    disk->addFile("/lists/start.txt", "Jan#|Piet\r\nKlaas|Kees||\r\n");
    // The third line names the list to import. The separator and wildcard come after it, but must
    // be in force when the list is read and applied.
    disk->addFile("/data/Init.dat",
                  "/src\r\n/dst\r\n/lists/start.txt\r\nlog=0\r\nsep=|\r\njok=#\r\n");
    OptionsState options;
    applyInitFile(*s, options);
    QCOMPARE(s->editor.rows, (ReplacementRows{{"Jan#", "Piet"}, {"Klaas", "Kees"}}));
    QCOMPARE(s->editor.table.N_Replacements, 2);
    // "Jan#" counts as having a wildcard, which shows that '#' was already set when the table was
    // built.
    QCOMPARE(s->editor.table.JokerLeft, (std::vector<bool>{true, false}));
    // The list is filled in and applied without the editor being shown; the main window appears
    // instead.
    QVERIFY(!editor->isVisible());
    QVERIFY(mainWindow->isVisible());
    editor->imList_Click();
    QCOMPARE(left(0)->text(), QString("Jan#"));
    QCOMPARE(right(1)->text(), QString("Kees"));
    QCOMPARE(button("cmdJoker")->text(), QString("#"));
    QCOMPARE(editor->height(), px(1290 + 360));
}

void FrmReplacementsTest::fileDialogsAreSetUpAsAsked() {
    QCOMPARE(qtNameFilters("Text (*.txt)|*.txt"), QStringList{"Text (*.txt)"});
    // The part before the bar is the description and the part after it the patterns. Qt wants the
    // patterns in parentheses, separated by spaces; a description that already has them, as in the
    // line above, is kept as it is.
    QCOMPARE(qtNameFilters("Lists|*.txt;*.lst"), QStringList{"Lists (*.txt *.lst)"});
    QFileDialog save;
    FileDialogRequest request;
    request.initDir = "/tmp";
    request.fileName = "names.txt";
    configureListFileDialog(save, request, true);
    QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(save.nameFilters(), QStringList{"Text (*.txt)"});
    QCOMPARE(save.defaultSuffix(), QString("txt"));
    // The save command asks about replacing a file itself, so with Qt's own question left on the
    // user would be asked twice.
    QVERIFY(save.testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(save.directory().absolutePath(), QString("/tmp"));
    QFileDialog open;
    // A request with nothing filled in still gets the default extension "txt".
    configureListFileDialog(open, FileDialogRequest{}, false);
    QCOMPARE(open.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(open.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(open.defaultSuffix(), QString("txt"));
}

// Seven rows with the scroll bar shown. With QM_SCREENSHOT set, the picture is
// written there to be looked at.
void FrmReplacementsTest::sevenRowsScreenshot() {
    typeRows({{"Jansen", "Pietersen"},
              {"Amsterdam", "Utrecht"},
              {"06-1234*", "06-0000"},
              {"Naam:[CRLF]", "Name:[CRLF]"},
              {"", ""},
              {"Kerkstraat", "Dorpsstraat"},
              {"x", "y"}});
    QVERIFY(scrollBar()->isVisible());
    // Row 6 is in the bottom position, so the picture shows rows 1 to 6, with the empty row among
    // them.
    QCOMPARE(scrollBar()->value(), 7);
    const QImage shot = editor->grab().toImage();
    // grab gives device pixels, which on a scaled screen are more than the window's own size.
    QCOMPARE(shot.size(), editor->size() * editor->devicePixelRatio());
    if (const QByteArray path = qgetenv("QM_SCREENSHOT"); !path.isEmpty())
        QVERIFY(shot.save(QString::fromLocal8Bit(path)));
}

}  // namespace qm

// Creates the application object and runs the private slots in turn, with init and cleanup around
// each. The class is defined in this source file, so its moc output has to be included here as
// well.
QTEST_MAIN(qm::FrmReplacementsTest)
#include "frm_replacements_test.moc"
