/*
 * Lays out a fixed-size window and stands between its widgets and a Session. Clicks go to the qm::
 * functions, which change the session and call back through the MainView methods; showControls
 * keeps a copy of the state, and applyControls combines it with running_ to set buttons, fields,
 * colours and pointer. Go is a plain call that returns when the run is over. During it yield,
 * yieldFor and ask serve the event queue, so handlers can fire in mid-run, and those that must not
 * do so check running_. Without a session, Go, OK and Exit do nothing.
 */
#include "ui/main/frm_quillmask.h"

#include <QtCore/QEventLoop>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/line_breaks.h"
#include "ui/main/frm_accessible.h"
#include "ui/main/frm_folder_tree.h"
#include "ui/main/frm_hotspot.h"
#include "ui/main/frm_look.h"
#include "ui/main/frm_text.h"
#include "ui/main/go_button.h"
#include "ui/main/main_window_logic.h"
#include "ui/main/path_fields.h"
#include "ui/main/unattended_run.h"
#include "ui/options/frm_opties.h"
#include "ui/session.h"

namespace qm::ui {
namespace {

// The inner area at 96 dots per inch.
constexpr int kWidth = 387;
constexpr int kHeight = 240;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    // By default a QLabel guesses whether its text is rich text; as plain text, a "<" in a caption
    // is shown as it is.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    setBackground(*b, scrollBarColour());
    return b;
}

// Progress counts are 64 bits wide and QProgressBar takes int. A plain cast could turn
// 3,000,000,000 into a negative number; here it becomes INT_MAX.
int clampToInt(int64_t v) {
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

FrmQuillmask::FrmQuillmask(QWidget* parent) : QWidget(parent) {
    installAccessibleRoles();
    setObjectName(QStringLiteral("frmQuillmask"));
    setWindowTitle(QStringLiteral(" Quillmask v11.0"));
    setWindowIcon(programIcon());
    // A fixed single border without a maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    build();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);  // the first tick switches it off
    // The interval is only prepared here; watchStopSignal starts the timer once there is a flag to
    // look at.
    stopWatch_.setInterval(100);
    connect(&stopWatch_, &QTimer::timeout, this, &FrmQuillmask::checkStopSignal);
}

FrmQuillmask::~FrmQuillmask() {
    // The override cursor belongs to the whole application, so a window destroyed while busy would
    // leave the hourglass behind.
    setBusyPointer(false);
}

void FrmQuillmask::build() {
    const Scale px(*this);
    setFixedSize(px(kWidth), px(kHeight));

    const QColor highlight = highlightColour();
    lblPassword_1 = makeLabel(this, "lblPassword_1", QStringLiteral("Source :"));
    lblPassword_2 = makeLabel(this, "lblPassword_2", QStringLiteral("Target :"));
    for (QLabel* l : {lblPassword_1, lblPassword_2}) {
        l->setFont(papyrusFont(true, true));
        setTextColour(*l, highlight);
        l->setToolTip(QStringLiteral("Bestand of map"));
    }
    px.place(*lblPassword_1, 32, 16, 97, 33);
    px.place(*lblPassword_2, 32, 48, 89, 33);

    Text1_0 = new QLineEdit(this);
    Text1_0->setObjectName(QStringLiteral("Text1_0"));
    Text1_0->setAccessibleName(QStringLiteral("Source"));
    Text1_2 = new QLineEdit(this);
    Text1_2->setObjectName(QStringLiteral("Text1_2"));
    Text1_2->setAccessibleName(QStringLiteral("Target"));
    lblPassword_1->setBuddy(Text1_0);
    lblPassword_2->setBuddy(Text1_2);
    for (QLineEdit* t : {Text1_0, Text1_2}) {
        setBackground(*t, Qt::white);
        setTextColour(*t, Qt::black);
        // QLineEdit has no signal for a double click; eventFilter catches it and opens the folder
        // tree.
        t->installEventFilter(this);
    }
    px.place(*Text1_0, 128, 16, 241, 27);
    px.place(*Text1_2, 128, 48, 241, 27);
    // A box that shows the path it holds leaves the path alone: a path that is
    // no UTF-8 is shown in its display form and keeps its bytes until edited.
    connect(Text1_0, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (session_ && text != toQt(session_->main.sourcePath))
            setPathField(*session_, Field::Source, fromQt(text));
    });
    connect(Text1_2, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (session_ && text != toQt(session_->main.targetPath))
            setPathField(*session_, Field::Target, fromQt(text));
    });

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Replacement list and options"));
    // Layout scale and device pixel ratio both enlarge the drawing: 1.25 times 2.0 asks for 2.5
    // pixels per point, and anything above 1.0 takes the @2x picture.
    Image1->setPixmap(picture(QStringLiteral("image1"), px.factor() * devicePixelRatioF()));
    Image1->setScaledContents(true);
    px.place(*Image1, 16, 72, 106, 54);
    // Siblings created later lie on top, so the two transparent hotspots must be made after Image1
    // to get its clicks.
    imList = new FrmHotspot(QStringLiteral("imList"), QStringLiteral("Replacement list"), this);
    imOpties = new FrmHotspot(QStringLiteral("imOpties"), QStringLiteral("Options"), this);
    px.place(*imList, 24, 80, 41, 41);
    px.place(*imOpties, 80, 80, 41, 41);
    connect(imList, &QAbstractButton::clicked, this, &FrmQuillmask::imList_Click);
    connect(imOpties, &QAbstractButton::clicked, this, &FrmQuillmask::imOpties_Click);

    cmdGo = makeButton(this, "cmdGo", toQt(kGoIdle));
    cmdGo->setFont(msSansSerifFont(true));
    cmdAnonymize = makeButton(this, "cmdAnonymize", QStringLiteral("OK"));
    cmdAnonymize->setToolTip(QStringLiteral("instellingen opslaan"));
    cmdExit = makeButton(this, "cmdExit", QStringLiteral("Exit"));
    px.place(*cmdGo, 128, 80, 113, 25);
    px.place(*cmdAnonymize, 248, 80, 73, 25);
    px.place(*cmdExit, 328, 80, 41, 25);
    connect(cmdGo, &QPushButton::clicked, this, &FrmQuillmask::cmdGo_Click);
    connect(cmdAnonymize, &QPushButton::clicked, this, &FrmQuillmask::cmdAnonymize_Click);
    connect(cmdExit, &QPushButton::clicked, this, &FrmQuillmask::cmdExit_Click);

    lblExtensions = makeLabel(this, "lblExtensions", QString());
    lblExtensions->setFont(papyrusFont(true, false));
    setTextColour(*lblExtensions, kLightBlue);
    lblExtensions->setToolTip(QStringLiteral("gescande bestandstypen"));
    px.place(*lblExtensions, 128, 112, 249, 25);

    lblFiles = makeLabel(this, "lblFiles", QString());
    setTextColour(*lblFiles, highlight);
    px.place(*lblFiles, 8, 136, 369, 25);

    Label1 = makeLabel(this, "Label1", QStringLiteral(" S t a t s"));
    Label1->setFont(papyrusFont(false, false));
    setTextColour(*Label1, highlight);
    px.place(*Label1, 168, 160, 57, 25);

    lblTotalFiles = makeLabel(this, "lblTotalFiles", QString());
    lblPercentage = makeLabel(this, "lblPercentage", QString());
    lblTijd = makeLabel(this, "lblTijd", QString());
    for (QLabel* l : {lblTotalFiles, lblPercentage, lblTijd}) setTextColour(*l, kBlue);
    px.place(*lblTotalFiles, 24, 184, 129, 41);
    px.place(*lblPercentage, 152, 184, 113, 33);
    px.place(*lblTijd, 264, 184, 89, 33);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // The bar is wider than the window (393 against 387) and ends at 241, one below the inner
    // area; the window cuts off the rest.
    px.place(*ProgressBar1, 0, 224, 393, 17);
    ProgressBar1->hide();

    // Made last so that it lies above the fields and buttons whose place it takes while a folder
    // is being picked.
    FolderTreeview1 = new FrmFolderTree(this);
    px.place(*FolderTreeview1, 128, 16, 249, 202);
    FolderTreeview1->hide();
    connect(FolderTreeview1, &FrmFolderTree::picked, this, &FrmQuillmask::FolderTreeview1_Picked);

    // Tab order follows the places, left to right and top to bottom.
    setTabOrder(Text1_0, Text1_2);
    // Each call puts its second widget right after its first, so the chain is built from front to
    // back.
    setTabOrder(Text1_2, imList);
    setTabOrder(imList, imOpties);
    setTabOrder(imOpties, cmdGo);
    setTabOrder(cmdGo, cmdAnonymize);
    setTabOrder(cmdAnonymize, cmdExit);
    // At this point options_ is still null and controls_ holds its defaults; attach shows the
    // session's real state later.
    applyControls();
}

void FrmQuillmask::attach(Session& s, FrmOpties* options) {
    // The session is switched before the texts are set. The textChanged handlers then compare with
    // the new session's paths and find them equal; on a second attach, the former session would
    // otherwise take these texts as edits.
    session_ = &s;
    options_ = options;
    Text1_0->setText(toQt(s.main.sourcePath));
    Text1_2->setText(toQt(s.main.targetPath));
    showControls(s.main.controls);
}

void FrmQuillmask::showCentered() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // width() and height() leave out the window frame, so it is the inner area that is
        // centred.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

RunOutcome FrmQuillmask::runUnattended() {
    if (session_ == nullptr) return RunOutcome::Ended;
    // Set before applyControls, so that Go and OK are already disabled when the run first serves
    // the event queue.
    running_ = true;
    applyControls();
    const RunOutcome outcome = qm::runUnattended(*session_);
    running_ = false;
    controls_.busyPointer = false;  // Exit has closed the windows
    applyControls();
    return outcome;
}

void FrmQuillmask::watchStopSignal(const std::atomic<int>* flag) {
    // The pointer is kept, not the value: the flag must outlive the window or be taken away first
    // with a null pointer, which also stops the timer.
    stopSignal_ = flag;
    if (flag != nullptr)
        stopWatch_.start();
    else
        stopWatch_.stop();
}

void FrmQuillmask::checkStopSignal() {
    // The flag is not cleared here, so later ticks and yields see it raised again. Beeindigd, set
    // by cmdExit_Click, keeps the exit from being started a second time.
    if (stopSignal_ == nullptr || stopSignal_->load() == 0) return;
    if (session_ != nullptr && !session_->Beeindigd) qm::cmdExit_Click(*session_);
}

QLineEdit* FrmQuillmask::field(Field f) const {
    return f == Field::Source ? Text1_0 : Text1_2;
}

// ---- MainView

void FrmQuillmask::setLabel(Label label, const std::string& caption) {
    // Stays null for a value that no case names, and then no caption is touched.
    QLabel* l = nullptr;
    switch (label) {
        case Label::Files:
            l = lblFiles;
            break;
        case Label::TotalFiles:
            l = lblTotalFiles;
            break;
        case Label::Percentage:
            l = lblPercentage;
            break;
        case Label::Tijd:
            l = lblTijd;
            break;
        case Label::Extensions:
            l = lblExtensions;
            break;
    }
    if (l != nullptr) l->setText(shownText(caption));
}

void FrmQuillmask::showProgress(const ProgressBar& bar) {
    // The range goes first because QProgressBar ignores a value outside it: going from 0..100 to
    // 0..500, a value of 300 set first would be lost.
    ProgressBar1->setRange(clampToInt(bar.min), clampToInt(bar.max));
    ProgressBar1->setValue(clampToInt(bar.value));
    ProgressBar1->setVisible(bar.visible);
}

void FrmQuillmask::showControls(const MainControls& controls) {
    // A copy is kept so that applyControls can run again when running_ changes, without asking the
    // session.
    controls_ = controls;
    applyControls();
}

void FrmQuillmask::applyControls() {
    const MainControls& c = controls_;
    cmdGo->setText(toQt(c.goCaption));
    // While a run yields, neither Go nor OK may start another one.
    cmdGo->setEnabled(c.goEnabled && !running_);
    cmdAnonymize->setEnabled(c.okEnabled && !running_);
    // The fields follow the session's state alone, not running_; armRun is what locks them.
    Text1_0->setEnabled(c.fieldsEnabled);
    Text1_2->setEnabled(c.fieldsEnabled);
    setTextColour(*Text1_0, c.sourceColour == Colour::Red ? QColor(0xFF, 0, 0) : QColor(Qt::black));
    setTextColour(*Text1_2, c.targetColour == Colour::Red ? QColor(0xFF, 0, 0) : QColor(Qt::black));
    setBusyPointer(c.busyPointer);
    if (options_ != nullptr) options_->setLoggingBoxEnabled(c.loggingBoxEnabled);
}

void FrmQuillmask::setBusyPointer(bool busy) {
    // Qt keeps override cursors on a stack. If two busy states in a row each pushed one, a single
    // restore would still leave the hourglass, so only a change gets through and there is at most
    // one of ours.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FrmQuillmask::focusField(Field f) {
    QLineEdit* t = field(f);
    // A field is hidden while the folder tree stands in its place and disabled while Go is armed;
    // the focus then stays where it is.
    if (t->isVisible() && t->isEnabled()) t->setFocus(Qt::OtherFocusReason);
}

void FrmQuillmask::showPathField(Field f, const std::string& text) {
    const QString shown = toQt(text);
    QLineEdit* t = field(f);
    // setText moves the cursor to the end and drops the selection and the undo history, so an
    // unchanged text is left alone.
    if (t->text() != shown) t->setText(shown);
}

Answer FrmQuillmask::ask(const std::string& text, Buttons buttons, Icon icon) {
    if (askHook) return askHook(text, buttons, icon);
    // Over the options window when the question comes from there.
    QWidget* over = QApplication::activeModalWidget();
    QMessageBox box(over != nullptr ? over : this);
    box.setWindowTitle(QStringLiteral("Quillmask"));
    box.setText(shownText(text));
    // Messages can contain paths; as rich text, a "<" in one could be read as markup.
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
    }
    // The hourglass gives way to the arrow while the box waits.
    const bool wasBusy = busy_;
    setBusyPointer(false);
    const int pressed = box.exec();
    setBusyPointer(wasBusy);
    switch (pressed) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            break;
    }
    // Closing the box some other way counts as its safe answer.
    if (buttons == Buttons::YesNo) return Answer::No;
    // A pressed Ok also reaches this point through the default case, so it has to be told apart
    // from a box that was closed without a button.
    if (buttons == Buttons::OkCancel && pressed != QMessageBox::Ok) return Answer::Cancel;
    return Answer::Ok;
}

void FrmQuillmask::notice(const std::string& text) {
    // Nobody is there to answer: the text goes to stderr (the log has it too).
    const std::string plain = replaceCrLf(text, "\n");
    // The text is an argument and not the format, since a path may contain a percent sign.
    std::fprintf(stderr, "%s\n", plain.c_str());
    std::fflush(stderr);
}

void FrmQuillmask::yield() {
    // A run yields after every small file; serving the queue (and so repainting
    // the captions) about 60 times a second keeps the window live at no cost.
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < 14) return;
    // Handlers run inside this call, in the middle of the run. Go and OK are held off by running_,
    // while Exit gets through and tells the run to stop.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceEvents_.restart();
    checkStopSignal();
}

// Waits in an event loop of its own, so the window keeps repainting and Exit can be pressed during
// the delay. Zero or less is just a yield, which may return without serving the queue.
void FrmQuillmask::yieldFor(int millis) {
    if (millis <= 0) {
        yield();
        return;
    }
    QEventLoop wait;
    // The connection ends with the local loop, so a later wait on the same Timer1 does not reach a
    // loop that is gone.
    connect(Timer1, &QTimer::timeout, &wait, &QEventLoop::quit);
    Timer1->start(millis);
    wait.exec();
    // The loop can also end before the tick, for instance when the application quits; the timer
    // must not fire afterwards.
    Timer1->stop();
    checkStopSignal();
}

void FrmQuillmask::closeWindows() {
    // close() leads to closeEvent, which calls cmdExit_Click when the session has not ended yet,
    // and that comes back here. The flag stops the second pass; it is cleared at the end so that
    // the windows can be closed again later.
    if (closing_) return;
    closing_ = true;
    FolderTreeview1->hide();
    if (options_ != nullptr) options_->close();
    close();
    closing_ = false;
}

// ---- events

void FrmQuillmask::closeEvent(QCloseEvent* e) {
    // The window system's close button ends the program as Exit does.
    if (session_ != nullptr && !session_->Beeindigd) qm::cmdExit_Click(*session_);
    // Accepted even in mid-run: Exit only tells the run to stop, so the window can leave the
    // screen before cmdGo_Click returns.
    e->accept();
}

void FrmQuillmask::paintEvent(QPaintEvent*) {
    const Scale px(*this);
    QPainter p(this);
    // Flat caps end a line exactly at its point, so the gap in the statistics frame keeps its
    // drawn width.
    p.setPen(QPen(highlightColour(), px.factor() * 2, Qt::SolidLine, Qt::FlatCap));
    auto line = [&](int x1, int y1, int x2, int y2) {
        p.drawLine(QPointF(x1 * px.factor(), y1 * px.factor()),
                   QPointF(x2 * px.factor(), y2 * px.factor()));
    };
    // Around the upper area.
    line(8, 8, 376, 8);
    line(8, 8, 8, 112);
    line(376, 8, 376, 112);
    line(8, 112, 376, 112);
    // Around the statistics, with the gap for " S t a t s".
    line(8, 176, 160, 176);
    // The gap runs from 160 to 232, and Label1 stands inside it from 168 to 225.
    line(232, 176, 376, 176);
    line(8, 176, 8, 240);
    line(376, 176, 376, 240);
    // The line is centred on the window's lower edge, so just the upper half of its thickness
    // shows.
    line(8, 240, 376, 240);
}

void FrmQuillmask::mousePressEvent(QMouseEvent* e) {
    // Form_Click and lblFiles_Click hide the options window's extension list.
    QWidget* under = childAt(e->position().toPoint());
    if ((under == nullptr || under == lblFiles) && options_ != nullptr)
        options_->hideExtensionList();
    QWidget::mousePressEvent(e);
}

bool FrmQuillmask::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == Text1_0) {
            Text1_DblClick(Field::Source);
            // Returning true swallows the event, so the QLineEdit doesn't also select the word
            // under the mouse.
            return true;
        }
        if (watched == Text1_2) {
            Text1_DblClick(Field::Target);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---- handlers

void FrmQuillmask::cmdAnonymize_Click() {
    // Checked here as well as through the disabled button, since a new armRun would change the
    // controls and the start time under the run.
    if (session_ == nullptr || running_) return;
    qm::cmdAnonymize_Click(*session_);
}

void FrmQuillmask::cmdGo_Click() {
    if (session_ == nullptr || running_) return;
    // running_ must be set before the call: the run serves the event queue, and a second Go would
    // replace s.run while the first one still uses it.
    running_ = true;
    applyControls();
    lastOutcome_ = qm::cmdGo_Click(*session_);
    // During the run showControls has stored the session's latest state in controls_. With
    // running_ cleared, applyControls shows that state as it is, so Go stays disabled if the run
    // left it so.
    running_ = false;
    if (session_->Beeindigd) controls_.busyPointer = false;  // the program is ending
    applyControls();
}

void FrmQuillmask::cmdExit_Click() {
    // Unlike Go and OK this does not check running_, because Exit is the way to stop a run from
    // the window.
    if (session_ != nullptr) qm::cmdExit_Click(*session_);
}

void FrmQuillmask::imList_Click() {
    if (running_) return;  // the table may not change under a run
    // Calling an empty std::function throws, hence the test.
    if (openEditor) openEditor();
}

void FrmQuillmask::imOpties_Click() {
    if (running_ || options_ == nullptr) return;
    options_->showModal();
}

// Puts the folder tree in the field's place, opened at the path the field shows. The field stays
// hidden until FolderTreeview1_Picked shows it again.
void FrmQuillmask::Text1_DblClick(Field f) {
    if (session_ == nullptr) return;
    QLineEdit* t = field(f);
    t->hide();
    FolderTreeview1->setSelectedPath(t->text());
    FolderTreeview1->show();
    FolderTreeview1->raise();
    FolderTreeview1->setFocus(Qt::OtherFocusReason);
    // Remembers which field the tree was opened for: 0 for Text1_0 and 2 for Text1_2.
    // FolderTreeview1_Picked reads it back, taking any value but 0 as the target.
    session_->main.Tree_Index = f == Field::Source ? 0 : 2;
}

void FrmQuillmask::FolderTreeview1_Picked(const QString& path) {
    if (session_ == nullptr) return;
    const Field f = session_->main.Tree_Index == 0 ? Field::Source : Field::Target;
    FolderTreeview1->hide();
    QLineEdit* t = field(f);
    // The field must be visible again before setFocus below can give it the focus.
    t->show();
    // The session gets the path before the box does. The textChanged that follows compares the box
    // with the session's path and passes on only a difference.
    setPathField(*session_, f, fromQt(path));
    showPathField(f, fromQt(path));
    t->setFocus(Qt::OtherFocusReason);
}

}  // namespace qm::ui
