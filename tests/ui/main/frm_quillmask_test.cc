// The main window's widgets driven by object name on the offscreen platform.
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QFileSystemModel>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "ui/frm_harness.h"
#include "ui/main/frm_folder_tree.h"

using namespace qm;
using qm::testing::WindowHarness;

namespace {

// An Init.dat: source, target, list file, log, sep "|", jok "*", extension lines.
QByteArray initDat(const std::string& source, const std::string& target, const std::string& list,
                   int log, const QList<QByteArray>& extensions) {
    // Paths go in as raw bytes, so one that isn't valid UTF-8 reaches the file unchanged;
    // aPathThatIsNoUtf8KeepsItsBytesInTheWindow depends on that.
    QByteArray out;
    // The first three lines are told apart by position alone. An empty list path must still write
    // its bare "\r\n", or the log line would be read in its place.
    for (const std::string& line : {source, target, list})
        out += QByteArray::fromStdString(line) + "\r\n";
    out += "log=" + QByteArray::number(log) + "\r\nsep=|\r\njok=*\r\n";
    // The digit before the extension switches it: with {"1.txt", "0.htm"} the window lists ".txt"
    // alone, and a file whose extension carries a 0 is copied without replacements.
    for (const QByteArray& e : extensions) out += e + "\r\n";
    return out;
}

// Decodes as UTF-8, and a byte that doesn't decode turns into U+FFFD. The conversion can't be
// undone for such paths, so tests that care about the bytes compare std::string values instead.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Names the Active group explicitly, so the answer doesn't depend on whether the field is enabled
// or its window has the focus at that moment.
QColor textColour(const QLineEdit* field) {
    return field->palette().color(QPalette::Active, QPalette::Text);
}

// Runs check at every pass of the event loop (every yield of a run) until it returns true.
class EveryYield : public QObject {
  public:
    // A click on Go returns only when the run is over, so a test can't look at the window in
    // between by itself. This timer gets its turn whenever the run lets the event loop work, and
    // check looks or clicks from there. Nothing fires inside the constructor; the first call waits
    // for the next pass of the loop.
    explicit EveryYield(std::function<bool()> check) : check_(std::move(check)) {
        timer_.setInterval(0);
        // With this as context object the connection ends with the watcher, so check isn't called
        // once the test's locals go. Declare the variables that check captures before the watcher,
        // so that they outlive it.
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++ticks;
            // Returning true makes check a one-time action; a check that keeps returning false is
            // called until the watcher is destroyed.
            if (check_()) timer_.stop();
        });
        timer_.start();
    }
    // Lets a test prove that the loop was served at all. Without that, a condition that is merely
    // never seen to fail proves nothing.
    int ticks = 0;

  private:
    std::function<bool()> check_;
    QTimer timer_;
};

}  // namespace

// Tests that look inside the window build a fresh WindowHarness, and those that need exit statuses
// or signals start the real program as a child process. Qt Test calls the private slots in the
// order declared, and a slot ending in _data supplies the rows for the test of the same name. No
// test leans on what an earlier one left behind.
class FrmQuillmaskTest : public QObject {
    Q_OBJECT
  private slots:
    void startsIdleWithGoDisabled();
    void captionsTooltipsFontsAndColours();
    void aPathFromTheSettingsFileCountsAsAChange();
    void pathEditsOkAndGoCaptions();
    void folderTreeOpensOnDoubleClickAndClosesOnConfirm();
    void okThenGoTransformsAFixtureTree_data();
    void okThenGoTransformsAFixtureTree();
    void aSingleFileRunKeepsGoGuarded();
    void exitInTheMiddleOfALargeFile_data();
    void exitInTheMiddleOfALargeFile();
    void runGuardsGoOkAndTheOptionsWindow();
    void missingSourceIsReportedThroughTheSeam();
    void missingTargetQuestion_data();
    void missingTargetQuestion();
    void theRealMessageBoxIsAnsweredWithoutAUser();
    void theStartDelayShowsItsTextsWithTimer1();
    void closeButtonEndsTheProgramAsExitDoes();
    void everyControlHasItsAccessibleRoleAndName();
    void theHotspotsShowThePointingHand();
    void unattendedRunsEndWithTheHeadlessExitStatuses();
    void withoutADisplayOnlyAnUnattendedRunStarts();
    void aPathThatIsNoUtf8KeepsItsBytesInTheWindow();
    void aStopSignalClosesTheWindowsAsExitDoes();
};

// Without a path in either field there is nothing to save or run: Go is off and shows its short
// arrow, while OK and Exit are usable.
void FrmQuillmaskTest::startsIdleWithGoDisabled() {
    WindowHarness h;
    QCOMPARE(h.start(), StartupMode::Interactive);
    auto* go = h.main<QPushButton>("cmdGo");
    QCOMPARE(go->text(), QStringLiteral(">----------->"));
    QVERIFY(!go->isEnabled());
    QVERIFY(h.main<QPushButton>("cmdAnonymize")->isEnabled());
    QVERIFY(h.main<QPushButton>("cmdExit")->isEnabled());
    QVERIFY(!h.main<QProgressBar>("ProgressBar1")->isVisible());
    QVERIFY(!h.main<QTreeView>("FolderTreeview1")->isVisible());
    QCOMPARE(h.window.windowTitle(), QStringLiteral(" Quillmask v11.0"));
    QCOMPARE(h.s->lists.gSeparator, std::string("|"));
    // The inner area at 96 dots per inch, scaled for the screen.
    const double f = h.window.logicalDpiX() / 96.0;
    // On a screen at 144 dots per inch f is 1.5: 387 * 1.5 = 580.5 rounds to 581, and 240 * 1.5
    // gives 360.
    QCOMPARE(h.window.size(), QSize(qRound(387 * f), qRound(240 * f)));
    // Position and size are rounded one by one, not derived from rounded edges: at f = 1.5 the
    // field is expected at 192, 24 with size 362 by 41.
    QCOMPARE(h.main<QLineEdit>("Text1_0")->geometry(),
             QRect(qRound(128 * f), qRound(16 * f), qRound(241 * f), qRound(27 * f)));
}

void FrmQuillmaskTest::captionsTooltipsFontsAndColours() {
    WindowHarness h;
    h.start();
    struct Look {
        const char* name;
        QString text;
        QString toolTip;
        QColor colour;  // invalid: the default
    };
    // Taken from the application's palette at run time, so the check follows whatever theme the
    // platform supplies; the other colours in the table are fixed values.
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    const Look looks[] = {
        {"lblPassword_1", "Source :", "Bestand of map", highlight},
        {"lblPassword_2", "Target :", "Bestand of map", highlight},
        {"lblExtensions", "", "gescande bestandstypen", QColor(0x80, 0x80, 0xFF)},
        {"Label1", " S t a t s", "", highlight},
        {"lblTotalFiles", "", "", QColor(0, 0, 0xFF)},
        {"lblPercentage", "", "", QColor(0, 0, 0xFF)},
        {"lblTijd", "", "", QColor(0, 0, 0xFF)},
    };
    for (const Look& l : looks) {
        auto* label = h.main<QLabel>(l.name);
        QCOMPARE(label->text(), l.text);
        QCOMPARE(label->toolTip(), l.toolTip);
        // Reads the Active group, since the offscreen window need not be the active one when the
        // label is examined.
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), l.colour);
    }
    QCOMPARE(h.main<QPushButton>("cmdAnonymize")->toolTip(),
             QStringLiteral("instellingen opslaan"));
    for (const char* field : {"Text1_0", "Text1_2"})
        QCOMPARE(h.main<QLineEdit>(field)->palette().color(QPalette::Base), QColor(Qt::white));
    // The fonts asked for; where one is missing the toolkit shows its fallback.
    const QFont source = h.main<QLabel>("lblPassword_1")->font();
    // families() returns the names requested, not the font found, so this holds on machines
    // without the font. value(0) gives an empty string for an empty list instead of asserting.
    QCOMPARE(source.families().value(0), QStringLiteral("Papyrus"));
    QVERIFY(source.bold() && source.italic());
    // pointSizeF keeps the fraction; pointSize would return a whole number and lose the .75.
    QCOMPARE(source.pointSizeF(), 9.75);
    const QFont go = h.main<QPushButton>("cmdGo")->font();
    QCOMPARE(go.families().value(0), QStringLiteral("MS Sans Serif"));
    QVERIFY(go.bold());
    QVERIFY(!h.main<QLabel>("Label1")->font().bold());
}

// Loading paths at the start must leave the window in the same state as typing them: the long
// arrow on Go, and Go off until OK is pressed.
void FrmQuillmaskTest::aPathFromTheSettingsFileCountsAsAChange() {
    WindowHarness h;
    h.write("data/Init.dat", initDat(h.path("src"), h.path("out"), "", 0, {"1.txt", "0.htm"}));
    QCOMPARE(h.start(), StartupMode::Interactive);
    QCOMPARE(h.main<QLineEdit>("Text1_0")->text(), q(h.path("src")));
    QCOMPARE(h.main<QLineEdit>("Text1_2")->text(), q(h.path("out")));
    QCOMPARE(h.main<QPushButton>("cmdGo")->text(), QStringLiteral(">------------>>>>"));
    QVERIFY(!h.main<QPushButton>("cmdGo")->isEnabled());
    QCOMPARE(h.main<QLabel>("lblExtensions")->text(), QStringLiteral(".txt"));
}

// Walks Go through its three captions: the short arrow when idle, the long arrow once a path has
// changed, and "GO !" after OK. An edit at any later point must lead back to the long arrow, so
// that a run can't start with paths that haven't been confirmed.
void FrmQuillmaskTest::pathEditsOkAndGoCaptions() {
    WindowHarness h;
    h.start();
    auto* go = h.main<QPushButton>("cmdGo");
    auto* ok = h.main<QPushButton>("cmdAnonymize");
    auto* source = h.main<QLineEdit>("Text1_0");
    auto* target = h.main<QLineEdit>("Text1_2");

    // Real key events drive the field's own edit handling, one character at a time, and the path
    // in the state has to keep up with them.
    QTest::keyClicks(source, QString::fromStdString(h.path("nowhere")));
    QCOMPARE(h.s->main.sourcePath, h.path("nowhere"));
    QCOMPARE(go->text(), QStringLiteral(">------------>>>>"));
    QVERIFY(!go->isEnabled());

    // OK locks both fields and itself as it arms Go, so the paths that were saved are the ones the
    // run will use.
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(go->text(), QStringLiteral("GO !"));
    QVERIFY(go->isEnabled());
    QVERIFY(!ok->isEnabled());
    QVERIFY(!source->isEnabled());
    QVERIFY(!target->isEnabled());
    // OK saved the settings into this test's own data folder.
    QVERIFY(
        h.read("data/Init.dat").startsWith(QByteArray::fromStdString(h.path("nowhere")) + "\r\n"));

    // A missing source gives the fields back; an edit disables Go again.
    QTest::mouseClick(go, Qt::LeftButton);
    // The harness records the message instead of showing a box, so the click on Go has already
    // returned and the whole failed attempt is over here.
    QCOMPARE(h.asked.size(), size_t(1));
    QCOMPARE(go->text(), QStringLiteral(">----------->"));
    QVERIFY(source->isEnabled() && target->isEnabled() && ok->isEnabled());
    // The target field is still empty at this point, which is why a single typed letter makes the
    // whole path "x".
    QTest::keyClicks(target, QStringLiteral("x"));
    QCOMPARE(h.s->main.targetPath, std::string("x"));
    QCOMPARE(go->text(), QStringLiteral(">------------>>>>"));
    QVERIFY(!go->isEnabled());
}

// One tree serves both fields. A double-click on a field hides that field and shows the tree in
// its place; confirming a folder writes the path back to the field it was opened from and counts
// as an edit.
void FrmQuillmaskTest::folderTreeOpensOnDoubleClickAndClosesOnConfirm() {
    WindowHarness h;
    h.write("tree/alpha/keep.txt", "a");
    h.write("tree/beta/keep.txt", "b");
    h.start();
    auto* source = h.main<QLineEdit>("Text1_0");
    auto* target = h.main<QLineEdit>("Text1_2");
    auto* tree = h.main<ui::FrmFolderTree>("FolderTreeview1");
    auto* go = h.main<QPushButton>("cmdGo");
    // Gives the tree an existing folder to open on; the selection checked below starts from the
    // field's text.
    target->setText(q(h.path("tree")));

    // It covers the path fields and the buttons.
    for (const char* name : {"Text1_0", "Text1_2", "cmdGo", "cmdAnonymize", "cmdExit"})
        QVERIFY2(tree->geometry().contains(h.main<QWidget>(name)->geometry()), name);

    QTest::mouseDClick(target, Qt::LeftButton);
    QVERIFY(tree->isVisible());
    QVERIFY(!target->isVisible());
    QVERIFY(source->isVisible());
    // The index is the suffix of the field's object name, Text1_2 giving 2 and Text1_0 giving 0.
    // It decides which field receives the confirmed folder.
    QCOMPARE(h.s->main.Tree_Index, int16_t(2));
    QCOMPARE(tree->selectedPath(), q(h.path("tree")));
    // Focus changes come through the event loop, so the check is retried and not made just once.
    QTRY_VERIFY(tree->hasFocus());

    // Enter confirms the selected folder.
    tree->setSelectedPath(q(h.path("tree/beta")));
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(!tree->isVisible());
    QVERIFY(target->isVisible());
    QCOMPARE(target->text(), q(h.path("tree/beta")));
    QCOMPARE(h.s->main.targetPath, h.path("tree/beta"));
    QCOMPARE(go->text(), QStringLiteral(">------------>>>>"));

    // A double-click on a folder confirms it too, here for the source field.
    QTest::mouseDClick(source, Qt::LeftButton);
    QVERIFY(tree->isVisible() && !source->isVisible());
    QCOMPARE(h.s->main.Tree_Index, int16_t(0));
    // The position of a row is asked from the tree's own file system model, so the click below
    // hits alpha whatever order or row height the platform uses.
    const QModelIndex alpha = tree->folders()->index(q(h.path("tree/alpha")));
    QVERIFY(alpha.isValid());
    tree->scrollTo(alpha);
    // The model fills in folders in the background and the view lays them out later; until then
    // the rectangle is invalid and its centre would be no place to click.
    QTRY_VERIFY(tree->visualRect(alpha).isValid());
    const QPoint at = tree->visualRect(alpha).center();
    // Item views take mouse input on their viewport, and visualRect uses viewport coordinates, so
    // the events must go there and not to the tree widget itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!tree->isVisible());
    QVERIFY(source->isVisible());
    QCOMPARE(h.s->main.sourcePath, h.path("tree/alpha"));
}

// Both rows share the same expectations: spreading the work over threads must not change the
// output, the counts or the final state of the controls.
void FrmQuillmaskTest::okThenGoTransformsAFixtureTree_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("on the window's thread") << 1;
    QTest::newRow("with worker threads") << 4;
}

void FrmQuillmaskTest::okThenGoTransformsAFixtureTree() {
    QFETCH(int, threads);
    WindowHarness h;
    // Set before start(), so that the window and the run that follows work with this count from
    // the beginning.
    h.s->workerThreads = threads;
    // Each rule is search|replacement, with "*" as the wildcard. "case *-2024" matches "case
    // 4711-2024", and the replacement "case ####-2024" is written as it stands.
    h.write("names.txt", "Jan de Vries|Person A\r\ncase *-2024|case ####-2024\r\n");
    h.write("src/a.txt", "Dear Jan de Vries, case 4711-2024.\r\n");
    h.write("src/notes.log", "Jan de Vries stays here.\r\n");
    h.write("src/sub/b.txt", "Jan de Vries\r\n");
    // log=1 asks for the log file that is checked at the end, and "0.log" makes notes.log a file
    // to copy without replacing anything in it.
    h.write("data/Init.dat",
            initDat(h.path("src"), h.path("out"), h.path("names.txt"), 1, {"1.txt", "0.log"}));
    h.start();
    auto* go = h.main<QPushButton>("cmdGo");
    auto* ok = h.main<QPushButton>("cmdAnonymize");
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(go->isEnabled());
    // The answer must be queued before the click, since the question is asked and answered while
    // the click on Go is still being handled.
    h.answers.push_back(Answer::Yes);  // create the target
    QTest::mouseClick(go, Qt::LeftButton);

    QCOMPARE(h.window.lastOutcome(), RunOutcome::Completed);
    QCOMPARE(h.asked.size(), size_t(1));
    QCOMPARE(h.asked[0].text, std::string("Target folder doesn't exist. Create?"));
    QCOMPARE(h.read("out/a.txt"), QByteArray("Dear Person A, case ####-2024.\r\n"));
    QCOMPARE(h.read("out/notes.log"), QByteArray("Jan de Vries stays here.\r\n"));
    QCOMPARE(h.read("out/sub/b.txt"), QByteArray("Person A\r\n"));
    // a.txt and sub/b.txt are scanned; notes.log is the one skipped, although it is copied to the
    // target.
    QCOMPARE(h.main<QLabel>("lblTotalFiles")->text(), QStringLiteral("Scanned: 2\nSkipped: 1"));
    // Two hits in a.txt, the name and the case number, plus one in sub/b.txt make 3. The name in
    // notes.log doesn't count.
    QCOMPARE(h.main<QLabel>("lblPercentage")->text(), QStringLiteral("Hits: 3\nDone !"));
    QCOMPARE(h.main<QLabel>("lblTijd")->text(), QStringLiteral("0 min 0 sec"));
    QCOMPARE(h.main<QLabel>("lblExtensions")->text(), QStringLiteral(".txt"));
    QVERIFY(h.main<QLabel>("lblFiles")->text().endsWith(QStringLiteral("b.txt")));
    QVERIFY(h.main<QProgressBar>("ProgressBar1")->isVisible());
    // The controls given back: Go off with its caption, OK and the fields on.
    QCOMPARE(go->text(), QStringLiteral("GO !"));
    // After a folder run Go has to be armed again through OK. A single-file run ends differently,
    // see aSingleFileRunKeepsGoGuarded.
    QVERIFY(!go->isEnabled());
    QVERIFY(ok->isEnabled());
    QVERIFY(h.main<QLineEdit>("Text1_0")->isEnabled());
    // An override cursor that was set but not restored would leave the whole application looking
    // busy.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(h.read("data/Quillmask.log").contains("Vervangingen: 3"));
}

void FrmQuillmaskTest::aSingleFileRunKeepsGoGuarded() {
    WindowHarness h;
    h.write("names.txt", "Jan|Piet\r\n");
    // The 307200 bytes of filler keep the run going long enough to serve the event loop, and put
    // the one match at the very end of the file.
    h.write("one.txt", QByteArray(300 * 1024, 'x') + "Jan");
    h.write("data/Init.dat",
            initDat(h.path("one.txt"), h.path("one-out.txt"), h.path("names.txt"), 0, {}));
    h.start();
    auto* go = h.main<QPushButton>("cmdGo");
    QTest::mouseClick(h.main<QPushButton>("cmdAnonymize"), Qt::LeftButton);
    bool goEnabledDuringRun = false;
    EveryYield watch([&] {
        // Or-ing the samples keeps a single bad moment visible; storing just the latest value
        // would let a later pass hide it.
        goEnabledDuringRun = goEnabledDuringRun || go->isEnabled();
        // Never satisfied, so the watch lasts for the whole run.
        return false;
    });
    QTest::mouseClick(go, Qt::LeftButton);
    // If the run never let the event loop work, the next check would hold without having seen
    // anything.
    QVERIFY(watch.ticks > 0);
    QVERIFY(!goEnabledDuringRun);
    QVERIFY(h.read("one-out.txt").endsWith("Piet"));
    // Afterwards Go is as the single-file run leaves it: enabled with "GO !".
    QVERIFY(go->isEnabled());
    QCOMPARE(go->text(), QStringLiteral("GO !"));
}

void FrmQuillmaskTest::exitInTheMiddleOfALargeFile_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("on the window's thread") << 1;
    QTest::newRow("with worker threads") << 4;
}

// Presses Exit from inside the run, which the click on Go is still waiting for. The run must
// unwind, hide both windows, remove its unfinished output and not go on to the next file.
void FrmQuillmaskTest::exitInTheMiddleOfALargeFile() {
    QFETCH(int, threads);
    WindowHarness h;
    h.s->workerThreads = threads;
    h.write("names.txt", "Jan|Piet\r\n");
    // 4 bytes times 16777216 repeats is 67108864 bytes, enough for the event loop to be served
    // several times within this one file.
    const QByteArray big = QByteArray("Jan ").repeated(1 << 24);  // 64 MB
    h.write("src/a-big.txt", big);
    h.write("src/b-small.txt", "Jan");
    h.write("data/Init.dat",
            initDat(h.path("src"), h.path("out"), h.path("names.txt"), 0, {"1.txt"}));
    // The target exists beforehand, so no question about creating it comes between Go and the
    // first file.
    QDir(h.dir.path()).mkpath(QStringLiteral("out"));
    h.start();
    QTest::mouseClick(h.main<QPushButton>("cmdAnonymize"), Qt::LeftButton);

    // Exit at the second pass of the event loop inside the big file (the window
    // serves it at most every 14 ms), while its output is being written.
    auto* files = h.main<QLabel>("lblFiles");
    const QString bigPath = q(h.path("src/a-big.txt"));
    // Counts only passes in which the label names the big file, not those before the run gets
    // there.
    int yieldsInBigFile = 0;
    QStringList outputDuringExit;
    EveryYield watch([&] {
        // The order of the two conditions matters: the counter moves only when the label matches.
        // The first matching pass makes it 1 and waits, the second makes it 2 and goes on to Exit.
        if (files->text() != bigPath || ++yieldsInBigFile < 2) return false;
        // Listed before the click, as Exit's clean-up would remove the evidence. QDir::Hidden is
        // needed because the temporary names start with a dot. The names are checked after the
        // run, because QVERIFY returns without a value and can't stand in a lambda that returns
        // bool.
        outputDuringExit = QDir(h.dir.path() + "/out").entryList(QDir::Files | QDir::Hidden);
        QTest::mouseClick(h.main<QPushButton>("cmdExit"), Qt::LeftButton);
        // Stops the watch, so that Exit is pressed once.
        return true;
    });
    QTest::mouseClick(h.main<QPushButton>("cmdGo"), Qt::LeftButton);

    QCOMPARE(h.window.lastOutcome(), RunOutcome::Ended);
    QVERIFY(h.s->Beeindigd);
    QVERIFY(!h.window.isVisible());
    QVERIFY(!h.options->isVisible());
    // Exit came while output was being written: nothing in place (the output
    // has no name yet, or a temporary one where the file system can't do without).
    for (const QString& name : outputDuringExit) QVERIFY2(name.startsWith(".qm"), qPrintable(name));
    // Nothing partial and nothing temporary is left, and the run went no further.
    // On the window's thread the file under way is dropped; a worker that had
    // just finished it when Exit came may still see it put in place, whole.
    const QStringList left = QDir(h.dir.path() + "/out").entryList(QDir::Files | QDir::Hidden);
    // A finished file may stay, but a temporary name left behind would mean that the clean-up was
    // missed.
    for (const QString& name : left) QVERIFY2(!name.startsWith(".qm"), qPrintable(name));
    // The small file comes after the big one, so its presence would show that the run carried on
    // after Exit.
    QVERIFY(!left.contains(QStringLiteral("b-small.txt")));
    if (left.contains(QStringLiteral("a-big.txt")))
        QCOMPARE(h.read("out/a-big.txt"), QByteArray("Piet ").repeated(1 << 24));
    // With one thread, the click on Exit is handled inside the processing of the big file itself,
    // so that file can't have been finished and the folder must be empty.
    if (threads == 1) QCOMPARE(left, QStringList());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// While a run is under way, the window still receives clicks whenever the event loop is served.
// Go, OK and the options window must refuse them, or the settings could change under the run or a
// second run could start inside the first.
void FrmQuillmaskTest::runGuardsGoOkAndTheOptionsWindow() {
    WindowHarness h;
    h.write("names.txt", "Jan|Piet\r\n");
    for (int i = 0; i < 5; ++i) h.write(QStringLiteral("src/f%1.txt").arg(i), "Jan");
    h.write("data/Init.dat",
            initDat(h.path("src"), h.path("out"), h.path("names.txt"), 0, {"1.txt"}));
    // With the target in place no question interrupts the run, so the watch sees the run itself.
    QDir(h.dir.path()).mkpath(QStringLiteral("out"));
    h.start();
    auto* go = h.main<QPushButton>("cmdGo");
    auto* ok = h.main<QPushButton>("cmdAnonymize");
    QTest::mouseClick(ok, Qt::LeftButton);
    // Kept apart from guarded, to tell a watch that never ran from a guard that didn't hold.
    bool checked = false;
    bool guarded = false;
    EveryYield watch([&] {
        // Tries to open the options window in the middle of the run; the click itself must have no
        // effect.
        QTest::mouseClick(h.main<QWidget>("imOpties"), Qt::LeftButton);
        guarded =
            h.window.running() && !go->isEnabled() && !ok->isEnabled() && !h.options->isVisible();
        checked = true;
        return true;
    });
    QTest::mouseClick(go, Qt::LeftButton);
    QVERIFY(checked);
    QVERIFY(guarded);
    QCOMPARE(h.window.lastOutcome(), RunOutcome::Completed);
    QVERIFY(!h.window.running());
    QCOMPARE(h.read("out/f4.txt"), QByteArray("Piet"));
    // Once the run is over the options window opens again.
    QTest::mouseClick(h.main<QWidget>("imOpties"), Qt::LeftButton);
    QVERIFY(h.options->isVisible());
}

// The missing source is reported with a lone OK button, and the controls are given back so that
// the user can correct the path. The source text turns red and the field gets the focus.
void FrmQuillmaskTest::missingSourceIsReportedThroughTheSeam() {
    WindowHarness h;
    h.write("data/Init.dat", initDat(h.path("absent"), h.path("out"), "", 0, {}));
    h.start();
    QTest::mouseClick(h.main<QPushButton>("cmdAnonymize"), Qt::LeftButton);
    QTest::mouseClick(h.main<QPushButton>("cmdGo"), Qt::LeftButton);
    QCOMPARE(h.window.lastOutcome(), RunOutcome::SourceMissing);
    QCOMPARE(h.asked.size(), size_t(1));
    // The message starts with the path as it stands in the settings, followed by a line break and
    // the reason.
    QCOMPARE(h.asked[0].text, h.path("absent") + "\r\nSource folder doesn't exist.");
    QCOMPARE(h.asked[0].buttons, Buttons::Ok);
    auto* source = h.main<QLineEdit>("Text1_0");
    QCOMPARE(textColour(source), QColor(0xFF, 0, 0));
    QCOMPARE(h.main<QPushButton>("cmdGo")->text(), QStringLiteral(">----------->"));
    // Go is enabled even though it shows the idle caption; the next edit of a path turns it off,
    // as pathEditsOkAndGoCaptions shows.
    QVERIFY(h.main<QPushButton>("cmdGo")->isEnabled());
    QVERIFY(h.main<QPushButton>("cmdAnonymize")->isEnabled());
    QTRY_VERIFY(source->hasFocus());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Covers both ways out of the question. No must leave the disk untouched and the window ready for
// another try.
void FrmQuillmaskTest::missingTargetQuestion_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps Go armed") << false;
    QTest::newRow("Yes creates the target and runs") << true;
}

void FrmQuillmaskTest::missingTargetQuestion() {
    QFETCH(bool, yes);
    WindowHarness h;
    h.write("src/a.txt", "a");
    h.write("names.txt", "Jan|X\r\n");
    // Two levels of the target are absent, "new" and "new/out". Yes has to create both, and after
    // No not even "new" may exist.
    h.write("data/Init.dat",
            initDat(h.path("src"), h.path("new/out"), h.path("names.txt"), 0, {"1.txt"}));
    h.start();
    QTest::mouseClick(h.main<QPushButton>("cmdAnonymize"), Qt::LeftButton);
    // Queued before Go is pressed, because the question comes up during that click.
    h.answers.push_back(yes ? Answer::Yes : Answer::No);
    QTest::mouseClick(h.main<QPushButton>("cmdGo"), Qt::LeftButton);
    QCOMPARE(h.asked.size(), size_t(1));
    QCOMPARE(h.asked[0].text, std::string("Target folder doesn't exist. Create?"));
    QCOMPARE(h.asked[0].buttons, Buttons::YesNo);
    auto* go = h.main<QPushButton>("cmdGo");
    // Unlike a missing source, a missing target isn't marked red, whichever answer is given.
    QCOMPARE(textColour(h.main<QLineEdit>("Text1_2")), QColor(Qt::black));
    if (yes) {
        QCOMPARE(h.window.lastOutcome(), RunOutcome::Completed);
        QCOMPARE(h.read("new/out/a.txt"), QByteArray("a"));
        QVERIFY(!go->isEnabled());
    } else {
        QCOMPARE(h.window.lastOutcome(), RunOutcome::TargetDeclined);
        QVERIFY(!h.exists("new"));
        // Nothing has changed after No, so Go may be pressed again without another OK.
        QVERIFY(go->isEnabled());
        QCOMPARE(go->text(), QStringLiteral("GO !"));
        QTRY_VERIFY(h.main<QLineEdit>("Text1_2")->hasFocus());
    }
}

void FrmQuillmaskTest::theRealMessageBoxIsAnsweredWithoutAUser() {
    WindowHarness h;
    h.window.askHook = nullptr;
    h.start();
    QString shown;
    // Starts as true, so the check at the end fails if the callback below never reached the box.
    bool busyWhileShown = true;
    // Has to be queued before ask(), which doesn't return until the box is closed. The box runs
    // its own event loop, and the callback fires inside it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        shown = box->text();
        // The busy cursor must be off while the user is expected to answer.
        busyWhileShown = QApplication::overrideCursor() != nullptr;
        // Clicking the button ends the box's loop as a user would, so the answer takes the normal
        // way back through ask().
        box->button(QMessageBox::No)->click();
    });
    const Answer a =
        h.window.ask("Target folder doesn't exist. Create?", Buttons::YesNo, Icon::None);
    QCOMPARE(a, Answer::No);
    QCOMPARE(shown, QStringLiteral("Target folder doesn't exist. Create?"));
    QVERIFY(!busyWhileShown);
}

void FrmQuillmaskTest::theStartDelayShowsItsTextsWithTimer1() {
    WindowHarness h(false);  // the system clock: the delay really passes
    h.start();
    auto* total = h.main<QLabel>("lblTotalFiles");
    // Found by its object name, like the widgets; the pointer is checked before the watch uses it.
    auto* timer1 = h.window.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer1 != nullptr);
    QString during;
    bool timerOn = false;
    // Takes one sample at the first pass of the loop within the delay, when the waiting text and
    // the running timer should both be visible.
    EveryYield watch([&] {
        during = total->text();
        timerOn = timer1->isActive();
        return true;
    });
    // Blocks until the delay is over while still serving the event loop, which is what lets the
    // watch above run.
    Wait_StartDelay(*h.s, 60);
    QCOMPARE(during, QStringLiteral("Momentje..."));
    QVERIFY(timerOn);
    QVERIFY(!timer1->isActive());
    // As the delay ends its text gives way to the one for scanning, so the waiting text doesn't
    // linger.
    QCOMPARE(total->text(), QStringLiteral("Bezig met scannen..."));
}

// Closing the window must set the same end flag and hide the same two windows as the Exit button
// does in exitInTheMiddleOfALargeFile.
void FrmQuillmaskTest::closeButtonEndsTheProgramAsExitDoes() {
    WindowHarness h;
    h.start();
    QTest::mouseClick(h.main<QWidget>("imOpties"), Qt::LeftButton);
    QVERIFY(h.options->isVisible());
    h.options->hide();
    // Closing the QWindow sends the close event through the platform layer, and not by a direct
    // call to the widget's own close().
    h.window.windowHandle()->close();  // as the window system's close button does
    QVERIFY(h.s->Beeindigd);
    QVERIFY(!h.window.isVisible());
    QVERIFY(!h.options->isVisible());
}

// Checks what a screen reader is told. Labels and buttons are announced by their own text, while
// fields, images, the progress bar and the tree have no caption and need a name set for them.
void FrmQuillmaskTest::everyControlHasItsAccessibleRoleAndName() {
    WindowHarness h;
    h.start();
    // Shows that the accessible name follows the label's current text, not the one it had at the
    // start.
    h.main<QLabel>("lblFiles")->setText(QStringLiteral("/some/file.txt"));
    struct Expect {
        const char* name;
        QAccessible::Role role;
        QString accessibleName;
    };
    const Expect controls[] = {
        {"lblPassword_1", QAccessible::StaticText, "Source :"},
        {"Text1_0", QAccessible::EditableText, "Source"},
        {"lblPassword_2", QAccessible::StaticText, "Target :"},
        {"Text1_2", QAccessible::EditableText, "Target"},
        {"Image1", QAccessible::Graphic, "Replacement list and options"},
        {"imList", QAccessible::Button, "Replacement list"},
        {"imOpties", QAccessible::Button, "Options"},
        {"cmdGo", QAccessible::Button, ">----------->"},
        {"cmdAnonymize", QAccessible::Button, "OK"},
        {"cmdExit", QAccessible::Button, "Exit"},
        {"lblExtensions", QAccessible::StaticText, ""},
        {"lblFiles", QAccessible::StaticText, "/some/file.txt"},
        {"Label1", QAccessible::StaticText, " S t a t s"},
        {"lblTotalFiles", QAccessible::StaticText, ""},
        {"lblPercentage", QAccessible::StaticText, ""},
        {"lblTijd", QAccessible::StaticText, ""},
        {"ProgressBar1", QAccessible::ProgressBar, "Progress"},
        {"FolderTreeview1", QAccessible::Tree, "Folders"},
    };
    for (const Expect& e : controls) {
        // Qt owns the returned interface and keeps it in a cache, so it must not be deleted here.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(h.main<QWidget>(e.name));
        QVERIFY2(a != nullptr, e.name);
        QVERIFY2(a->role() == e.role, e.name);
        QVERIFY2(a->text(QAccessible::Name) == e.accessibleName,
                 qPrintable(QString::fromLatin1(e.name) + ": " + a->text(QAccessible::Name)));
    }
    QAccessibleInterface* w = QAccessible::queryAccessibleInterface(&h.window);
    QCOMPARE(w->role(), QAccessible::Window);
    QCOMPARE(w->text(QAccessible::Name), QStringLiteral(" Quillmask v11.0"));
}

void FrmQuillmaskTest::theHotspotsShowThePointingHand() {
    WindowHarness h;
    h.start();
    for (const char* name : {"imList", "imOpties"}) {
        QWidget* spot = h.main<QWidget>(name);
        QTest::mouseMove(spot, spot->rect().center());
        // Qt reports BitmapCursor for a cursor made from a picture, so the picture's size and hot
        // spot are checked as well to tell which cursor it is.
        QCOMPARE(spot->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(spot->cursor().pixmap().size(), QSize(32, 32));
        QCOMPARE(spot->cursor().hotSpot(), QPoint(10, 1));
    }
    // imList opens the editor through its hook, and only when no run is under way.
    int opened = 0;
    // Replaces the hook with a counter, so the click can be checked without an editor opening.
    h.window.openEditor = [&] { ++opened; };
    QTest::mouseClick(h.main<QWidget>("imList"), Qt::LeftButton);
    QCOMPARE(opened, 1);
}

// Starts the real program, since exit statuses and standard error can't be seen from inside a
// harness. With -if it has no user, so a failure has to end in a status and a message, not in a
// box that waits.
void FrmQuillmaskTest::unattendedRunsEndWithTheHeadlessExitStatuses() {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("src"));
    // Creates files but not folders, so data and src have to exist before it is called.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(root + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("names.txt"), "Jan|Piet\r\n");
    write(QStringLiteral("src/a.txt"), "Jan");
    write(QStringLiteral("good.dat"),
          initDat((root + "/src").toStdString(), (root + "/out").toStdString(),
                  (root + "/names.txt").toStdString(), 0, {"1.txt"}));
    write(QStringLiteral("nosource.dat"),
          initDat((root + "/absent").toStdString(), (root + "/out2").toStdString(),
                  (root + "/names.txt").toStdString(), 0, {}));

    struct Case {
        QStringList args;
        int status;
        QString stderrHas;
    };
    // Status 0 is a completed run, 3 a missing source, and 2 a start that was refused, by a
    // settings file that doesn't exist or an unknown option.
    const Case cases[] = {
        {{"-if", root + "/good.dat"}, 0, ""},
        {{"-if", root + "/nosource.dat"}, 3, "Source folder doesn't exist."},
        {{"-if", root + "/missing.dat"}, 2, "Initialisatiebestand bestaat niet: "},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the child at the test's own folder, which keeps it away from the settings of
        // whoever runs the tests.
        env.insert(QStringLiteral("QUILLMASK_DATA"), root + "/data");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QM_GUI_PATH), c.args);
        // No message box may wait: every run ends by itself.
        QVERIFY2(p.waitForFinished(60000), qPrintable(c.args.join(' ')));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Comes before the status check, because after a crash the exit code has no meaning.
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(err));
        QVERIFY2(p.exitCode() == c.status, qPrintable(c.args.join(' ') + " -> " + err));
        QVERIFY2(err.contains(c.stderrHas), qPrintable(err));
    }
    // Status 0 alone wouldn't show that anything was done, so the output of the first case is read
    // as well.
    QFile out(root + "/out/a.txt");
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("Piet"));
}

// Run with nothing in its environment but its data folder: no display, no
// Qt platform. The window can't open, a run with -if goes offscreen.
void FrmQuillmaskTest::withoutADisplayOnlyAnUnattendedRunStarts() {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("src"));
    QFile list(root + "/names.txt");
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("Jan|Piet\r\n");
    list.close();
    QFile source(root + "/src/a.txt");
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("Jan");
    source.close();
    QFile settings(root + "/run.dat");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(initDat("src", "out", "names.txt", 0, {"1.txt"}));  // relative to run.dat
    settings.close();

    struct Case {
        QStringList args;
        int status;
        QByteArray stderrIs;  // exactly, when given
    };
    // The first two cases have no -if and so need a window: both end with 2. "-dy" by itself
    // doesn't make a run unattended.
    const Case cases[] = {
        {{},
         2,
         "quillmask: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); without one, run "
         "quillmask-cli -if SETTINGS_FILE\n"},
        {{"-dy", "0"}, 2, ""},
        {{"-if", root + "/run.dat"}, 0, ""},
    };
    for (const Case& c : cases) {
        QProcess p;
        // Built empty and not from systemEnvironment(), so DISPLAY, WAYLAND_DISPLAY and
        // QT_QPA_PLATFORM are absent even when the tests themselves run with them set.
        QProcessEnvironment env;  // cleared
        env.insert(QStringLiteral("QUILLMASK_DATA"), root + "/data");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QM_GUI_PATH), c.args);
        QVERIFY2(p.waitForFinished(60000), qPrintable(c.args.join(' ')));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, err.constData());
        QVERIFY2(p.exitCode() == c.status, qPrintable(c.args.join(' ') + " -> " + err));
        if (!c.stderrIs.isEmpty()) QCOMPARE(err, c.stderrIs);
        // A start that was refused must not leave a settings file behind.
        if (c.status == 2) QVERIFY(!QFileInfo::exists(root + "/data/Init.dat"));
    }
    QFile out(root + "/out/a.txt");
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("Piet"));
}

// The field shows a stand-in for a byte that is no UTF-8; the path keeps it,
// in the run and in the settings saved, until the user edits the field.
void FrmQuillmaskTest::aPathThatIsNoUtf8KeepsItsBytesInTheWindow() {
    WindowHarness h;
    h.write("names.txt", "Jan|Piet\r\n");
    // The byte 0xFF never occurs in UTF-8. The 0xE9 at the end of the target would begin a longer
    // sequence, and nothing follows it, so neither path can be decoded in full.
    const std::string source = h.path("src") + "\xff";
    QVERIFY(::mkdir(source.c_str(), 0755) == 0);  // by its bytes: a QString has no \xff
    std::ofstream(source + "/a.txt", std::ios::binary) << "Jan";
    const std::string target = h.path("out") + "\xe9";
    const QByteArray settings = initDat(source, target, h.path("names.txt"), 0, {"1.txt"});
    h.write("data/Init.dat", settings);
    h.start();
    // The state holds the original bytes, while the field below shows U+FFFD for the last one. A
    // path rebuilt from the field would name a different folder.
    QCOMPARE(h.s->main.sourcePath, source);
    QCOMPARE(h.s->main.targetPath, target);
    QCOMPARE(h.main<QLineEdit>("Text1_0")->text(), q(h.path("src")) + QChar(0xFFFD));
    QTest::mouseClick(h.main<QPushButton>("cmdAnonymize"), Qt::LeftButton);
    // OK must write the file back byte for byte; saving the field's text would put the three bytes
    // of U+FFFD in place of 0xFF.
    QCOMPARE(h.read("data/Init.dat"), settings);
    QTest::mouseClick(h.main<QPushButton>("cmdGo"), Qt::LeftButton);  // Yes: create the target
    QCOMPARE(h.window.lastOutcome(), RunOutcome::Completed);
    // Opened through the byte string, for the same reason as mkdir above: a QString couldn't name
    // this folder.
    std::ifstream out(target + "/a.txt", std::ios::binary);
    std::string written;
    std::getline(out, written);
    QCOMPARE(written, std::string("Piet"));
    // Edited, the field's text is the path.
    auto* field = h.main<QLineEdit>("Text1_0");
    field->setFocus();
    // End puts the cursor behind the replacement character, and one Backspace removes just that,
    // leaving the plain "src" path.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(h.s->main.sourcePath, h.path("src"));
}

// SIGHUP, SIGINT and SIGTERM end the program as Exit does, with 128 + the
// signal: in the window and during an unattended start's delay.
void FrmQuillmaskTest::aStopSignalClosesTheWindowsAsExitDoes() {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("src"));
    QFile names(root + "/names.txt");
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write("Jan|X\r\n|||\r\n");
    names.close();
    QFile good(root + "/good.dat");
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write(initDat((root + "/src").toStdString(), (root + "/out").toStdString(),
                       (root + "/names.txt").toStdString(), 0, {}));
    good.close();
    // The two rows without arguments open the window and are stopped while it is idle; the two
    // with -if are stopped during the start delay, before any file is touched.
    const struct {
        QStringList args;
        int signal;
    } cases[] = {
        {{}, SIGHUP},
        {{}, SIGTERM},
        {{"-if", root + "/good.dat", "-dy", "30000"}, SIGHUP},
        {{"-if", root + "/good.dat", "-dy", "30000"}, SIGINT},
    };
    for (const auto& c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMASK_DATA"), root + "/data");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QM_GUI_PATH), c.args);
        // Waits for the process to exist, so that the pause below counts from its start.
        QVERIFY(p.waitForStarted());
        QTest::qWait(1000);  // the window up, or the delay begun
        // A process that ended already has no id: kill(0) would signal us all.
        QVERIFY2(p.state() == QProcess::Running && p.processId() > 0,
                 qPrintable(QString::fromUtf8(p.readAllStandardError())));
        // A result of 0 says that the signal was delivered; how the program reacts is checked
        // below.
        QCOMPARE(::kill(pid_t(p.processId()), c.signal), 0);
        QVERIFY2(p.waitForFinished(10000), qPrintable(c.args.join(' ')));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(err));
        // SIGHUP is 1, SIGINT 2 and SIGTERM 15, so the statuses are 129, 130 and 143. NormalExit
        // above shows that the program caught the signal and ended by itself.
        QCOMPARE(p.exitCode(), 128 + c.signal);
        // No target folder means that the run behind the delay never began.
        QVERIFY(!QFileInfo::exists(root + "/out"));
    }
}

// Creates the QApplication that the widgets need before any test runs. The .moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FrmQuillmaskTest)
#include "frm_quillmask_test.moc"
