// The options window's widgets driven by object name on the offscreen platform.
#include <QtGui/QAccessible>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include "ui/session_messages.h"

#include "run/path_helpers.h"
#include "run/run_log.h"
#include "ui/frm_harness.h"
#include "ui/options/extension_list.h"
#include "ui/options/options_dialog.h"

using namespace qm;
using qm::testing::WindowHarness;

namespace {

// An Init.dat without paths: sep "|", jok "*", then the extension lines.
QByteArray initDat(int log, const QList<QByteArray>& extensions) {
    QByteArray out = "\r\n\r\n\r\nlog=" + QByteArray::number(log) + "\r\nsep=|\r\njok=*\r\n";
    // Each line is a mark digit followed by the extension: "1.txt" loads as .txt marked, "0.htm"
    // as .htm unmarked.
    for (const QByteArray& e : extensions) out += e + "\r\n";
    return out;
}

// A common form for an entry in the session and a row in the list widget, so that the two can be
// compared directly to show they are in step.
struct Entry {
    QString text;
    bool marked;
    bool operator==(const Entry&) const = default;
};

// Reads the session's side, in list order; shown() below reads the widget's side.
QList<Entry> entries(const Session& s) {
    QList<Entry> out;
    for (const ExtensionEntry& e : s.lists.extensions)
        out.push_back({QString::fromStdString(e.text), e.marked});
    return out;
}

// What the list widget shows.
QList<Entry> shown(const QListWidget* list) {
    QList<Entry> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back({list->item(i)->text(), list->item(i)->checkState() == Qt::Checked});
    return out;
}

}  // namespace

namespace QTest {
// QCOMPARE uses this to print entries when a comparison fails, for example "[x] .txt". QtTest
// frees the result with delete[], so it has to be a qstrdup copy and not a pointer into the
// temporary string.
template <>
char* toString(const Entry& e) {
    return qstrdup(qPrintable((e.marked ? "[x] " : "[ ] ") + e.text));
}
}  // namespace QTest

// Each test builds its own WindowHarness, so nothing carries over from one to the next. QtTest
// runs the private slots by itself and feeds a test from the _data slot of the same name; the
// helpers stand under a plain private section so that they are not run as tests.
class FrmOptiesTest : public QObject {
    Q_OBJECT
  private slots:
    void opensModalCentredAndActivated();
    void captionsTooltipsAndColours();
    void okTakesSeparatorAndWildcard_data();
    void okTakesSeparatorAndWildcard();
    void inputBoxKeyCommands();
    void listAndButtonKeyCommands();
    void recountWhenTheFocusLeavesTheList();
    void mainWindowClicksHideTheList();
    void loggingBoxAndItsTooltip();
    void settingsFileButton_data();
    void settingsFileButton();
    void escapeAndTheWindowSystemCloseOnlyHideIt();
    void everyControlHasItsAccessibleRoleAndName();

  private:
    // Start-up with these settings, then the options window opened from the main window.
    static void open(WindowHarness& h, const QByteArray& settings) {
        // The settings must be on disk before start-up, which reads them. The window is then
        // opened by a real click, so the activation code runs as it does for a user.
        h.write("data/Init.dat", settings);
        h.start();
        QTest::mouseClick(h.main<QWidget>("imOpties"), Qt::LeftButton);
        QVERIFY(h.options->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(h.options));
    }
    // Sends Ctrl plus the extra modifiers to the given widget; without extras it is Ctrl alone,
    // the only form the add and delete commands accept.
    static void ctrl(QWidget* w, Qt::Key key, Qt::KeyboardModifiers more = {}) {
        QTest::keyClick(w, key, Qt::ControlModifier | more);
    }
};

void FrmOptiesTest::opensModalCentredAndActivated() {
    WindowHarness h;
    open(h, initDat(0, {"1.txt", "0.htm", "1.xml"}));
    QVERIFY(h.options->isModal());
    QVERIFY(h.options->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The flags also hold hints such as the frameless one, so the mask leaves just the window type
    // to compare.
    QCOMPARE(h.options->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    const QPoint offset = h.options->frameGeometry().center() - h.window.frameGeometry().center();
    // Both centres are rounded to whole pixels, so a small offset, 2 for x and y together, is
    // allowed.
    QVERIFY2(offset.manhattanLength() <= 2, "centred on the main window");
    // The size is laid out for 96 dpi and grows with the screen: at 144 dpi f is 1.5 and the
    // window measures 432 by 206.
    const double f = h.options->logicalDpiX() / 96.0;
    QCOMPARE(h.options->size(), QSize(qRound(288 * f), qRound(137 * f)));

    // The heading reads marked(total): .txt and .xml are marked out of three entries.
    QCOMPARE(h.opties<QLabel>("lblExtensies")->text(), QStringLiteral("extensions 2(3)"));
    QCOMPARE(h.opties<QLineEdit>("txtSeparator")->text(), QStringLiteral("|"));
    QCOMPARE(h.opties<QLineEdit>("txtJoker")->text(), QStringLiteral("*"));
    QCOMPARE(h.main<QLabel>("lblExtensions")->text(), QStringLiteral(".txt.xml"));
    QVERIFY(!h.opties<QListWidget>("lstExtensie")->isVisible());
    auto* input = h.opties<QLineEdit>("txtExtensie");
    // Focus arrives through the event loop, so this waits instead of checking once. The tooltip
    // below depends on it, as the focus handler sets it.
    QTRY_VERIFY(input->hasFocus());
    QCOMPARE(input->toolTip(), QString::fromLatin1(kExtensieTooltip));

    // Each showing activates again: an entry added meanwhile shows in the counts.
    h.s->lists.extensions.push_back({".md", true});
    h.options->hide();
    QTest::mouseClick(h.main<QWidget>("imOpties"), Qt::LeftButton);
    QCOMPARE(h.opties<QLabel>("lblExtensies")->text(), QStringLiteral("extensions 3(4)"));
}

void FrmOptiesTest::captionsTooltipsAndColours() {
    WindowHarness h;
    open(h, initDat(0, {}));
    const QColor blueViolet(128, 128, 255);
    struct Look {
        const char* name;
        QString text;
        QString toolTip;
    };
    const Look labels[] = {
        {"Label2", "log", ""},
        {"lblSeparator", "separator", "in replacement list"},
        {"Label1", " wildcard", "in replacement list"},
        {"lblExtensies", "extensions 0(0)", ""},
    };
    // Looks labels up by object name, so renaming a widget breaks this table. The leading blank in
    // " wildcard" is part of the caption.
    for (const Look& l : labels) {
        auto* label = h.opties<QLabel>(l.name);
        QCOMPARE(label->text(), l.text);
        QCOMPARE(label->toolTip(), l.toolTip);
        // Names the colour group, because the default one depends on whether the widget is enabled
        // and its window active.
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), blueViolet);
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSizeF(), 9.75);
    }
    auto* ok = h.opties<QPushButton>("cmdToepassen");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->toolTip(), QStringLiteral("OK"));
    const QColor lightBlue(192, 192, 255);
    QCOMPARE(h.opties<QLineEdit>("txtExtensie")->palette().color(QPalette::Base), lightBlue);
    QCOMPARE(h.opties<QListWidget>("lstExtensie")->palette().color(QPalette::Base), lightBlue);
    QCOMPARE(h.opties<QLineEdit>("txtSeparator")->alignment(), Qt::AlignCenter);
    QCOMPARE(h.opties<QLineEdit>("txtJoker")->alignment(), Qt::AlignCenter);
    QCOMPARE(h.options->windowTitle(), QStringLiteral("Opties"));
}

void FrmOptiesTest::okTakesSeparatorAndWildcard_data() {
    // The first two columns are what goes into the boxes, the next two what the session must hold
    // after OK. In the refused row the separator stays "|" although the box said ";", so a bad
    // wildcard must block both values.
    QTest::addColumn<QString>("separatorBox");
    QTest::addColumn<QString>("wildcardBox");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("wildcard");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("both kept whole, wildcard's first") << "##"
                                                       << "ab"
                                                       << "##" << int('a') << true;
    // The two empty boxes mean different things: an empty separator keeps the loaded "|", while an
    // empty wildcard is stored as 0, meaning none.
    QTest::newRow("empty boxes") << ""
                                 << ""
                                 << "|" << 0 << true;
    QTest::newRow("a tab is a wildcard") << ";"
                                         << "\t"
                                         << ";" << 9 << true;
    QTest::newRow("a wildcard outside ASCII")
        << ";" << QString::fromUtf8("\xC3\xA9") << "|" << int('*') << false;
}

void FrmOptiesTest::okTakesSeparatorAndWildcard() {
    QFETCH(QString, separatorBox);
    QFETCH(QString, wildcardBox);
    QFETCH(QString, separator);
    QFETCH(int, wildcard);
    QFETCH(bool, accepted);
    WindowHarness h;
    open(h, initDat(0, {}));
    auto* sep = h.opties<QLineEdit>("txtSeparator");
    auto* jok = h.opties<QLineEdit>("txtJoker");
    // Opening the window filled the boxes with the loaded "|" and "*", so they are emptied before
    // the row's text goes in.
    sep->clear();
    jok->clear();
    sep->insert(separatorBox);  // as typed or pasted (a tab or an é can't be keyClicks)
    jok->insert(wildcardBox);
    QTest::mouseClick(h.opties<QPushButton>("cmdToepassen"), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(h.s->lists.gSeparator), separator);
    QCOMPARE(int(h.s->lists.gJoker), wildcard);
    // OK hides the window only when both values are taken; after a refusal it stays open so the
    // text can be corrected.
    QCOMPARE(h.options->isVisible(), !accepted);
    if (accepted) {
        QVERIFY(h.asked.empty());
    } else {
        QCOMPARE(h.asked.size(), size_t(1));
        QCOMPARE(h.asked[0].text, std::string(kBadWildcard));
        QCOMPARE(h.asked[0].buttons, Buttons::Ok);
    }
}

// The steps build on each other: the list grows from three entries to five and ends at four, and
// later checks rely on what earlier ones added. Keep the order when inserting a step.
void FrmOptiesTest::inputBoxKeyCommands() {
    WindowHarness h;
    open(h, initDat(0, {"0.a", "0.b", "1.c"}));
    auto* input = h.opties<QLineEdit>("txtExtensie");
    auto* list = h.opties<QListWidget>("lstExtensie");
    auto* heading = h.opties<QLabel>("lblExtensies");

    // Ctrl+Enter adds the formatted text, marked; Ctrl+Shift+Enter is no command.
    QTest::keyClicks(input, QStringLiteral("report.htm"));
    ctrl(input, Qt::Key_Return);
    QCOMPARE(input->text(), QString());
    QCOMPARE(entries(*h.s).last(), (Entry{".htm", true}));
    // The options state holds the heading with "\r\n"; the label shows it with a plain "\n".
    QCOMPARE(heading->text(), QStringLiteral(".htm\n"));
    QTest::keyClicks(input, QStringLiteral("xml"));
    // Since this is no command, "xml" stays in the box, and the keypad's Enter below adds it
    // without typing it again.
    ctrl(input, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(h.s->lists.extensions.size(), size_t(4));
    QCOMPARE(input->text(), QStringLiteral("xml"));
    ctrl(input, Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter
    QCOMPARE(entries(*h.s).last(), (Entry{".xml", true}));
    QCOMPARE(heading->text(), QStringLiteral(".xml\n"));

    // A duplicate is dropped; a second dot gets the message.
    QTest::keyClicks(input, QStringLiteral("xml"));
    ctrl(input, Qt::Key_Return);
    QTest::keyClicks(input, QStringLiteral("a.b.c"));
    ctrl(input, Qt::Key_Return);
    QCOMPARE(h.s->lists.extensions.size(), size_t(5));
    QCOMPARE(input->text(), QString());
    QCOMPARE(h.asked.size(), size_t(1));
    QCOMPARE(h.asked[0].text, std::string("Incorrect input format ! "));

    // Alt+Down shows and hides the list; Esc hides it and leaves the window open.
    QTest::keyClick(input, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(list->isVisible());
    // The list was hidden while entries were added, so this also checks that it is up to date when
    // it drops down.
    QCOMPARE(shown(list), entries(*h.s));
    QTest::keyClick(input, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(!list->isVisible());
    QTest::keyClick(input, Qt::Key_Down, Qt::AltModifier);
    // Escape has to be used up by the box: if it reached the dialog, the whole window would close.
    QTest::keyClick(input, Qt::Key_Escape);
    QVERIFY(!list->isVisible());
    QVERIFY(h.options->isVisible());

    // Up marks the entry above each marked one: .b above .c.
    QTest::keyClick(input, Qt::Key_Up);
    const QList<Entry> marked{
        {".a", false}, {".b", true}, {".c", true}, {".htm", true}, {".xml", true}};
    QCOMPARE(entries(*h.s), marked);
    QCOMPARE(shown(list), marked);

    // Ctrl+Delete removes the current entry and leaves the box's text alone.
    list->setCurrentRow(0);
    QTest::keyClicks(input, QStringLiteral("keep"));
    // With the cursor at the start, a Ctrl+Delete that reached the line edit would erase "keep".
    // At the end of the text there would be nothing to erase and the check below would prove
    // nothing.
    input->setCursorPosition(0);
    ctrl(input, Qt::Key_Delete);
    QCOMPARE(entries(*h.s).first(), (Entry{".b", true}));
    QCOMPARE(input->text(), QStringLiteral("keep"));
    QCOMPARE(h.optionsState.ListBoxCount, int16_t(4));
    ctrl(input, Qt::Key_Delete);  // no current entry now: nothing
    QCOMPARE(h.s->lists.extensions.size(), size_t(4));
}

void FrmOptiesTest::listAndButtonKeyCommands() {
    WindowHarness h;
    open(h, initDat(0, {"1.txt"}));
    auto* input = h.opties<QLineEdit>("txtExtensie");
    auto* list = h.opties<QListWidget>("lstExtensie");
    auto* drop = h.opties<QPushButton>("cmdListExtensie_Down");

    // The button drops the list down and hands the focus to the input box.
    QTest::mouseClick(drop, Qt::LeftButton);
    QVERIFY(list->isVisible());
    QTRY_VERIFY(input->hasFocus());
    QTest::mouseClick(input, Qt::LeftButton);  // a click into the box hides it
    QVERIFY(!list->isVisible());
    // The click into the box hid the list, so this toggle shows it again. It stays open through
    // the steps below until the last Alt+Down hides it.
    QTest::keyClick(drop, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(list->isVisible());

    // From the list and the button an entry is added unmarked.
    QTest::keyClicks(input, QStringLiteral("htm"));
    // The text is typed into the input box but the key goes to the list: the commands read the box
    // whichever widget gets the key.
    ctrl(list, Qt::Key_Return);
    QTest::keyClicks(input, QStringLiteral(".log"));
    ctrl(drop, Qt::Key_Return);
    const QList<Entry> added{{".txt", true}, {".htm", false}, {".log", false}};
    QCOMPARE(entries(*h.s), added);
    QCOMPARE(shown(list), added);
    QCOMPARE(input->text(), QString());
    QCOMPARE(h.optionsState.ListBoxCount, int16_t(3));

    // Ctrl+Delete in the list and on the button removes the current entry.
    list->setCurrentRow(1);
    ctrl(list, Qt::Key_Delete);
    list->setCurrentRow(0);
    ctrl(drop, Qt::Key_Delete);
    QCOMPARE(entries(*h.s), (QList<Entry>{{".log", false}}));
    QCOMPARE(h.optionsState.ListBoxCount, int16_t(1));

    // A click on an entry's check box marks it.
    list->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(entries(*h.s), (QList<Entry>{{".log", true}}));
    QTest::keyClick(drop, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(!list->isVisible());
}

void FrmOptiesTest::recountWhenTheFocusLeavesTheList() {
    WindowHarness h;
    open(h, initDat(0, {"1.txt"}));
    auto* input = h.opties<QLineEdit>("txtExtensie");
    auto* list = h.opties<QListWidget>("lstExtensie");
    // Focus can only move between widgets of an active window, and this test depends on real focus
    // changes.
    QVERIFY(QTest::qWaitForWindowActive(h.options));
    QTest::keyClicks(input, QStringLiteral("md"));
    ctrl(input, Qt::Key_Return);
    // Adding does not recount.
    QCOMPARE(h.main<QLabel>("lblExtensions")->text(), QStringLiteral(".txt"));
    // The list has to be visible before it can take the focus. Without this step it would never
    // have a focus to lose, and no recount would follow.
    QTest::keyClick(input, Qt::Key_Down, Qt::AltModifier);
    list->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(list->hasFocus());
    // Leaving the list is what triggers the recount. "md" was added from the box and is therefore
    // marked, so the label becomes ".txt.md" and both counts 2.
    h.opties<QLineEdit>("txtSeparator")->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(h.main<QLabel>("lblExtensions")->text(), QStringLiteral(".txt.md"));
    QCOMPARE(h.s->lists.N_Extension_Total, int16_t(2));
    QCOMPARE(h.s->lists.N_Extension_Selected, int16_t(2));
}

void FrmOptiesTest::mainWindowClicksHideTheList() {
    WindowHarness h;
    open(h, initDat(0, {"1.txt"}));
    auto* list = h.opties<QListWidget>("lstExtensie");
    // Leaves the options window hidden with its list still flagged as shown. That flag outlives
    // the window, which is why a click on the main window has something to reset.
    auto dropAndClose = [&] {
        QTest::keyClick(h.opties<QLineEdit>("txtExtensie"), Qt::Key_Down, Qt::AltModifier);
        QTest::mouseClick(h.opties<QPushButton>("cmdToepassen"), Qt::LeftButton);
        QVERIFY(h.optionsState.listVisible);
    };
    dropAndClose();
    QTest::mouseClick(h.main<QLabel>("lblTijd"), Qt::LeftButton);  // not one of the two
    QVERIFY(h.optionsState.listVisible);
    QTest::mouseClick(&h.window, Qt::LeftButton, {}, QPoint(3, 3));  // the background
    QVERIFY(!h.optionsState.listVisible);
    // Reopening shows that the list does not come back, and gives the second dropAndClose a
    // visible window to type into.
    QTest::mouseClick(h.main<QWidget>("imOpties"), Qt::LeftButton);
    QVERIFY(!list->isVisible());
    dropAndClose();
    QTest::mouseClick(h.main<QLabel>("lblFiles"), Qt::LeftButton);
    QVERIFY(!h.optionsState.listVisible);
}

void FrmOptiesTest::loggingBoxAndItsTooltip() {
    WindowHarness h;
    open(h, initDat(0, {}));
    auto* box = h.opties<QCheckBox>("chkLoggen");
    QCOMPARE(box->toolTip(), QStringLiteral("Logging disabled"));
    QVERIFY(box->text().isEmpty());
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(h.s->main.chkLoggen.value(), 1);
    // With logging on, the tooltip is the log file's path in the form Normaliseer gives it;
    // switching it off brings the fixed text back.
    QCOMPARE(box->toolTip(), QString::fromStdString(Normaliseer(*h.s, logFilePath(*h.s))));
    QVERIFY(box->toolTip().startsWith(QString::fromStdString(h.dataFolder())));
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(h.s->main.chkLoggen.value(), 0);
    QCOMPARE(box->toolTip(), QStringLiteral("Logging disabled"));
    // A run disables the box; the window follows the run's controls.
    h.s->main.controls.loggingBoxEnabled = false;
    // Changing the controls in the session does not touch a widget by itself; the main window
    // hands them on to the options window as well.
    h.window.showControls(h.s->main.controls);
    QVERIFY(!box->isEnabled());
}

void FrmOptiesTest::settingsFileButton_data() {
    QTest::addColumn<bool>("settingsFileThere");
    QTest::newRow("Init.dat there: shown with the desktop's opener") << true;
    QTest::newRow("no Init.dat: only the message") << false;
}

void FrmOptiesTest::settingsFileButton() {
    QFETCH(bool, settingsFileThere);
    WindowHarness h;
    // Start-up comes first here, unlike in open(), so both rows start without a settings file and
    // differ only in whether one exists when the button is clicked.
    h.start();
    if (settingsFileThere) h.write("data/Init.dat", initDat(0, {}));
    QTest::mouseClick(h.main<QWidget>("imOpties"), Qt::LeftButton);
    QTest::mouseClick(h.opties<QWidget>("imOptionsToFolder"), Qt::LeftButton);
    // The message comes in both rows; only the opening of the file depends on its presence.
    QCOMPARE(h.asked.size(), size_t(1));
    QCOMPARE(h.asked[0].text, "(Required) location Init.dat file: \r\n\r\n" + h.dataFolder());
    QCOMPARE(h.asked[0].icon, Icon::Information);
    QCOMPARE(h.asked[0].buttons, Buttons::Ok);
    // h.opened collects what was passed to the desktop's opener: the full path once, or nothing at
    // all.
    const QList<QString> expected =
        settingsFileThere ? QList<QString>{QString::fromStdString(h.dataFolder() + "/Init.dat")}
                          : QList<QString>{};
    QCOMPARE(QList<QString>(h.opened.begin(), h.opened.end()), expected);
    QVERIFY(h.options->isVisible());
}

void FrmOptiesTest::escapeAndTheWindowSystemCloseOnlyHideIt() {
    WindowHarness h;
    open(h, initDat(0, {}));
    // Escape in this box leaves the window open, although a plain QDialog would close on it.
    QTest::keyClick(h.opties<QLineEdit>("txtSeparator"), Qt::Key_Escape);
    QVERIFY(h.options->isVisible());
    // Closing through the window system only hides the window: the session goes on and the main
    // window stays.
    h.options->close();
    QVERIFY(!h.options->isVisible());
    QVERIFY(!h.s->Beeindigd);
    QVERIFY(h.window.isVisible());
    // Exit closes it with the main window.
    QTest::mouseClick(h.main<QWidget>("imOpties"), Qt::LeftButton);
    // The options window was opened again first, so that exit has a visible window to take down
    // along with the main one.
    cmdExit_Click(*h.s);
    QVERIFY(!h.options->isVisible());
    QVERIFY(!h.window.isVisible());
}

void FrmOptiesTest::everyControlHasItsAccessibleRoleAndName() {
    WindowHarness h;
    open(h, initDat(0, {"1.txt"}));
    struct Expect {
        const char* name;
        QAccessible::Role role;
        QString accessibleName;
    };
    // A label's accessible name is its shown text, so the heading's follows the counts: one marked
    // entry of one gives "extensions 1(1)". The edit fields, the list, the picture button and the
    // arrow button need names of their own, and so does the check box, whose caption is empty.
    const Expect controls[] = {
        {"lblExtensies", QAccessible::StaticText, "extensions 1(1)"},
        {"txtExtensie", QAccessible::EditableText, "extension"},
        {"cmdListExtensie_Down", QAccessible::Button, "Show or hide the extension list"},
        {"lstExtensie", QAccessible::List, "extension list"},
        {"chkLoggen", QAccessible::CheckBox, "log"},
        {"Label2", QAccessible::StaticText, "log"},
        {"txtSeparator", QAccessible::EditableText, "separator"},
        {"lblSeparator", QAccessible::StaticText, "separator"},
        {"txtJoker", QAccessible::EditableText, "wildcard"},
        {"Label1", QAccessible::StaticText, " wildcard"},
        {"imOptionsToFolder", QAccessible::Button, "Settings file Init.dat"},
        {"cmdToepassen", QAccessible::Button, "OK"},
    };
    for (const Expect& e : controls) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(h.opties<QWidget>(e.name));
        // Checked before use, since the query returns null for a widget without an accessible
        // interface.
        QVERIFY2(a != nullptr, e.name);
        // QVERIFY2 and not QCOMPARE, so that a failure in this loop tells which control it was.
        QVERIFY2(a->role() == e.role, e.name);
        QVERIFY2(a->text(QAccessible::Name) == e.accessibleName,
                 qPrintable(QString::fromLatin1(e.name) + ": " + a->text(QAccessible::Name)));
    }
    QAccessibleInterface* w = QAccessible::queryAccessibleInterface(h.options);
    QCOMPARE(w->role(), QAccessible::Dialog);
    QCOMPARE(w->text(QAccessible::Name), QStringLiteral("Opties"));
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(FrmOptiesTest)
#include "frm_opties_test.moc"
