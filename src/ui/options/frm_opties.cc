/*
 * Builds the options window and ties its widgets to the session and the OptionsState. Edits travel
 * from widget to state through the connected signals, while keys, clicks and focus changes go to
 * the logic functions, after which refresh copies the state back into the widgets. The state is
 * thus the authority, and the widgets mirror it. Until attach has supplied both objects, the
 * handlers do nothing, so the window can be built first and attached later.
 */
#include "ui/options/frm_opties.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include "ui/main/frm_accessible.h"
#include "ui/main/frm_hotspot.h"
#include "ui/main/frm_look.h"
#include "ui/main/frm_text.h"
#include "ui/options/extension_list.h"
#include "ui/options/frm_keys.h"
#include "ui/options/options_dialog.h"
#include "ui/options/options_state.h"
#include "ui/session.h"

namespace qm::ui {
namespace {

// Design units, not pixels: Scale converts them, and the positions in build and paintEvent use the
// same units.
constexpr int kWidth = 288;
constexpr int kHeight = 137;

QLabel* makeHeading(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFont(msSansSerifFont(true));
    setTextColour(*l, kBlueViolet);
    return l;
}

QLineEdit* makeBox(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setAccessibleName(accessibleName);
    return t;
}

void setTextKeepingCaret(QLineEdit& box, const std::string& text) {
    const QString shown = toQt(text);
    // QLineEdit::setText moves the caret to the end and drops the selection. As refresh runs after
    // each key in the input box, writing unchanged text would throw the caret out of place while
    // the user types.
    if (box.text() != shown) box.setText(shown);
}

}  // namespace

FrmOpties::FrmOpties(QWidget* mainWindow) : QWidget(mainWindow) {
    installAccessibleRoles();
    setObjectName(QStringLiteral("frmOpties"));
    setWindowTitle(QStringLiteral("Opties"));
    // Qt::Dialog makes this a window of its own in spite of its parent. It has no system frame, so
    // paintEvent draws the border.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    // Kept in a member so that the way of opening the file can be replaced;
    // imOptionsToFolder_Click checks that it is set before calling it.
    openSettingsFile = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    build();
}

void FrmOpties::build() {
    const Scale px(*this);
    setFixedSize(px(kWidth), px(kHeight));

    lblExtensies = makeHeading(this, "lblExtensies", QStringLiteral("extensions :"));
    px.place(*lblExtensies, 16, 16, 121, 25);

    txtExtensie = makeBox(this, "txtExtensie", QStringLiteral("extension"));
    setBackground(*txtExtensie, kListBlue);
    px.place(*txtExtensie, 16, 40, 89, 17);
    cmdListExtensie_Down = new QPushButton(this);
    cmdListExtensie_Down->setObjectName(QStringLiteral("cmdListExtensie_Down"));
    cmdListExtensie_Down->setAccessibleName(QStringLiteral("Show or hide the extension list"));
    cmdListExtensie_Down->setAutoDefault(false);
    cmdListExtensie_Down->setIcon(
        QIcon(picture(QStringLiteral("drop_down"), px.factor() * devicePixelRatioF())));
    cmdListExtensie_Down->setIconSize(QSize(px(9), px(6)));
    px.place(*cmdListExtensie_Down, 104, 40, 17, 19);
    lstExtensie = new QListWidget(this);
    lstExtensie->setObjectName(QStringLiteral("lstExtensie"));
    lstExtensie->setAccessibleName(QStringLiteral("extension list"));
    setBackground(*lstExtensie, kListBlue);
    lstExtensie->setSelectionMode(QAbstractItemView::SingleSelection);
    px.place(*lstExtensie, 16, 56, 89, 34);
    // The list starts hidden; from then on refresh shows or hides it from listVisible.
    lstExtensie->hide();

    chkLoggen = new QCheckBox(this);
    chkLoggen->setObjectName(QStringLiteral("chkLoggen"));
    chkLoggen->setAccessibleName(QStringLiteral("log"));
    px.place(*chkLoggen, 128, 32, 13, 17);
    Label2 = makeHeading(this, "Label2", QStringLiteral("log"));
    px.place(*Label2, 152, 32, 25, 17);

    txtSeparator = makeBox(this, "txtSeparator", QStringLiteral("separator"));
    txtSeparator->setAlignment(Qt::AlignCenter);
    px.place(*txtSeparator, 128, 56, 17, 19);
    lblSeparator = makeHeading(this, "lblSeparator", QStringLiteral("separator"));
    lblSeparator->setToolTip(QStringLiteral("in replacement list"));
    lblSeparator->setBuddy(txtSeparator);
    px.place(*lblSeparator, 152, 56, 73, 17);

    txtJoker = makeBox(this, "txtJoker", QStringLiteral("wildcard"));
    txtJoker->setAlignment(Qt::AlignCenter);
    px.place(*txtJoker, 128, 80, 17, 19);
    Label1 = makeHeading(this, "Label1", QStringLiteral(" wildcard"));
    Label1->setToolTip(QStringLiteral("in replacement list"));
    Label1->setBuddy(txtJoker);
    px.place(*Label1, 152, 80, 65, 17);

    imOptionsToFolder = new FrmHotspot(
        QStringLiteral("imOptionsToFolder"), QStringLiteral("Settings file Init.dat"), this,
        picture(QStringLiteral("options_folder"), px.factor() * devicePixelRatioF()));
    px.place(*imOptionsToFolder, 224, 16, 49, 54);

    cmdToepassen = new QPushButton(QStringLiteral("OK"), this);
    cmdToepassen->setObjectName(QStringLiteral("cmdToepassen"));
    cmdToepassen->setToolTip(QStringLiteral("OK"));
    cmdToepassen->setAutoDefault(false);
    px.place(*cmdToepassen, 208, 104, 65, 17);

    // Siblings created later lie on top, so the list is raised after all of them exist and its
    // drop-down area stays uncovered.
    lstExtensie->raise();
    // These three controls have key handlers in the logic. A further control needs the filter
    // installed here as well as a branch in keyDown.
    for (QObject* o : {static_cast<QObject*>(txtExtensie), static_cast<QObject*>(lstExtensie),
                       static_cast<QObject*>(cmdListExtensie_Down)})
        o->installEventFilter(this);

    // textChanged also fires for setText, so a refresh that changes the box writes the text back
    // into the state. Testing session_ covers options_ too, since attach sets both.
    connect(txtExtensie, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (session_) options_->txtExtensie = fromQt(t);
    });
    connect(txtSeparator, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (session_) options_->txtSeparator = fromQt(t);
    });
    connect(txtJoker, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (session_) options_->txtJoker = fromQt(t);
    });
    connect(lstExtensie, &QListWidget::currentRowChanged, this, [this](int row) {
        if (session_) options_->ListIndex = row;
    });
    connect(lstExtensie, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (session_ == nullptr) return;
        // Rows and entries share one order, set up by refreshList, so the row serves directly as
        // the entry's index. The range test covers a moment when the two differ in length.
        const int row = lstExtensie->row(item);
        if (row >= 0 && size_t(row) < session_->lists.extensions.size())
            session_->lists.extensions[size_t(row)].marked = item->checkState() == Qt::Checked;
    });
    // clicked comes from the user's action and not from setCheckState, so a refresh can't start
    // the logging logic.
    connect(chkLoggen, &QCheckBox::clicked, this, &FrmOpties::chkLoggen_Click);
    connect(cmdListExtensie_Down, &QPushButton::clicked, this,
            &FrmOpties::cmdListExtensie_Down_Click);
    connect(imOptionsToFolder, &QAbstractButton::clicked, this,
            &FrmOpties::imOptionsToFolder_Click);
    connect(cmdToepassen, &QPushButton::clicked, this, &FrmOpties::cmdToepassen_Click);

    // Each call places the second widget after the first, so the pairs must stay in chain order.
    setTabOrder(txtExtensie, cmdListExtensie_Down);
    setTabOrder(cmdListExtensie_Down, lstExtensie);
    setTabOrder(lstExtensie, chkLoggen);
    setTabOrder(chkLoggen, txtSeparator);
    setTabOrder(txtSeparator, txtJoker);
    setTabOrder(txtJoker, imOptionsToFolder);
    setTabOrder(imOptionsToFolder, cmdToepassen);
}

// Keeps plain pointers and takes no ownership: both objects must outlive their use by this window.
void FrmOpties::attach(Session& s, OptionsState& options) {
    session_ = &s;
    options_ = &options;
    refresh();
}

void FrmOpties::showModal() {
    if (const QWidget* main = parentWidget()) {
        const QRect over = main->frameGeometry();
        // Centres on the main window, frame included. At scale 1, a main window of 800 by 600 at
        // (100, 100) has its centre at (499, 399); taking off (144, 68) puts this one at (355,
        // 331).
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    // show returns at once; the modality set in the constructor blocks the other windows, not this
    // call.
    show();
    raise();
    activateWindow();
}

// Runs at each showing, so a window that was hidden and is opened again gets its activation step
// and focus anew.
void FrmOpties::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Form_Activate();
}

void FrmOpties::setLoggingBoxEnabled(bool enabled) {
    chkLoggen->setEnabled(enabled);
}

void FrmOpties::hideExtensionList() {
    // The early return spares a refresh when there is no open list to hide.
    if (session_ == nullptr || !options_->listVisible) return;
    txtExtensie_Click(*options_);
    refresh();
}

void FrmOpties::refresh() {
    if (session_ == nullptr) return;
    const OptionsState& o = *options_;
    lblExtensies->setText(shownText(o.lblExtensies));
    setTextKeepingCaret(*txtExtensie, o.txtExtensie);
    txtExtensie->setToolTip(toQt(o.txtExtensieTooltip));
    setTextKeepingCaret(*txtSeparator, o.txtSeparator);
    setTextKeepingCaret(*txtJoker, o.txtJoker);
    {
        const QSignalBlocker block(chkLoggen);
        const int v = session_->main.chkLoggen.value();
        // Gray needs the third state switched on. For 0 and 1 it is switched off, so that clicks
        // go between checked and unchecked without passing through gray.
        chkLoggen->setTristate(v == 2);
        chkLoggen->setCheckState(v == 2   ? Qt::PartiallyChecked
                                 : v == 1 ? Qt::Checked
                                          : Qt::Unchecked);
    }
    chkLoggen->setToolTip(toQt(o.chkLoggenTooltip));
    refreshList();
    lstExtensie->setVisible(o.listVisible);
}

void FrmOpties::refreshList() {
    const std::vector<ExtensionEntry>& entries = session_->lists.extensions;
    // Without the block, clear would report row -1 and overwrite ListIndex before it is read
    // below, and setting check marks would write back into the entries.
    const QSignalBlocker block(lstExtensie);
    // The items are rebuilt only when the number or a text differs; otherwise they stay, and just
    // the marks and the current row are set.
    bool same = lstExtensie->count() == int(entries.size());
    for (int i = 0; same && i < lstExtensie->count(); ++i)
        same = lstExtensie->item(i)->text() == toQt(entries[size_t(i)].text);
    if (!same) {
        lstExtensie->clear();
        for (const ExtensionEntry& e : entries) {
            auto* item = new QListWidgetItem(toQt(e.text), lstExtensie);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    // Marks aren't part of the comparison above, so they are copied every time, for instance after
    // markUpward.
    for (int i = 0; i < lstExtensie->count(); ++i)
        lstExtensie->item(i)->setCheckState(entries[size_t(i)].marked ? Qt::Checked
                                                                      : Qt::Unchecked);
    const int index = options_->ListIndex;
    // An index outside the list selects nothing: with 3 entries, 2 selects the last and 3 becomes
    // -1.
    lstExtensie->setCurrentRow(index >= 0 && index < lstExtensie->count() ? index : -1);
}

void FrmOpties::paintEvent(QPaintEvent*) {
    const Scale px(*this);
    QPainter p(this);
    // The pen is 2 design units wide and scales with the window, as do the end points of the four
    // border lines.
    p.setPen(QPen(highlightColour(), px.factor() * 2, Qt::SolidLine, Qt::FlatCap));
    const double f = px.factor();
    p.drawLine(QPointF(8 * f, 8 * f), QPointF(280 * f, 8 * f));
    p.drawLine(QPointF(8 * f, 128 * f), QPointF(280 * f, 128 * f));
    p.drawLine(QPointF(8 * f, 8 * f), QPointF(8 * f, 128 * f));
    p.drawLine(QPointF(280 * f, 8 * f), QPointF(280 * f, 128 * f));
}

bool FrmOpties::eventFilter(QObject* watched, QEvent* e) {
    if (session_ == nullptr) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
        case QEvent::KeyPress:
            // Returning true keeps a command key from the widget; other keys go on to it after the
            // handler has run.
            if (keyDown(watched, static_cast<const QKeyEvent&>(*e))) return true;
            break;
        case QEvent::MouseButtonPress:
            if (watched == txtExtensie) {
                // The press isn't consumed, so the box still places its caret after the list is
                // hidden.
                txtExtensie_Click(*options_);
                refresh();
            }
            break;
        case QEvent::FocusIn:
            if (watched == txtExtensie) {
                txtExtensie_GotFocus(*options_);
                // Focus changes just the tooltip in the state, so this one property is copied
                // instead of a full refresh.
                txtExtensie->setToolTip(toQt(options_->txtExtensieTooltip));
            }
            break;
        case QEvent::FocusOut:
            if (watched == txtExtensie) {
                txtExtensie_LostFocus(*options_);
                txtExtensie->setToolTip(toQt(options_->txtExtensieTooltip));
            } else if (watched == lstExtensie) {
                // Validate: only when the focus moves to another control of this window.
                const auto reason = static_cast<QFocusEvent*>(e)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                    lstExtensie_Validate(*session_);
                    refresh();
                }
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, e);
}

// Runs the control's key handler; true when the key was one of its commands,
// which the widget then doesn't see.
bool FrmOpties::keyDown(QObject* control, const QKeyEvent& key) {
    const VirtualKey k = virtualKey(key);
    // The handlers don't report whether they acted, so their conditions are repeated here. A
    // command added to a handler must be added here too, or the widget will also act on the key.
    const bool ctrlEnter = k.KeyCode == kKeyEnter && k.Shift == kShiftCtrl;
    const bool ctrlDelete = k.KeyCode == kKeyDelete && k.Shift == kShiftCtrl;
    const bool altDown = k.KeyCode == kKeyDown && k.Shift == kShiftAlt;
    bool command = false;
    if (control == txtExtensie) {
        txtExtensie_KeyDown(*session_, *options_, k.KeyCode, k.Shift);
        // Up is left out: it marks upward and still reaches the box. Esc counts with any
        // modifiers, as in the handler.
        command = ctrlEnter || ctrlDelete || altDown || k.KeyCode == kKeyEscape;
    } else if (control == lstExtensie) {
        lstExtensie_KeyDown(*session_, *options_, k.KeyCode, k.Shift);
        command = ctrlEnter || ctrlDelete;
    } else if (control == cmdListExtensie_Down) {
        cmdListExtensie_Down_KeyDown(*session_, *options_, k.KeyCode, k.Shift);
        command = ctrlEnter || ctrlDelete || altDown;
    } else {
        return false;
    }
    // Needed for ordinary keys too, because the input box's handler updates the heading at every
    // key. A typed character isn't in the box yet; it arrives later through textChanged.
    refresh();
    return command;
}

void FrmOpties::Form_Activate() {
    if (session_ == nullptr) return;
    // The qm:: prefix is required: inside the class, the plain name would find the member of the
    // same name.
    qm::Form_Activate(*session_, *options_);
    refresh();
    // Comes after the refresh; gaining focus then sends FocusIn through the filter, which sets the
    // box's tooltip.
    txtExtensie->setFocus(Qt::OtherFocusReason);
}

void FrmOpties::cmdToepassen_Click() {
    if (session_ == nullptr) return;
    // The window closes only when the logic returns true. It is hidden, not destroyed, so the
    // widgets and the attachment remain for the next showing.
    if (qm::cmdToepassen_Click(*session_, *options_)) hide();
}

void FrmOpties::chkLoggen_Click() {
    if (session_ == nullptr) return;
    // Stored before the logic is called, so that it finds the new value in the session. Any state
    // but checked becomes 0, so a click never stores gray.
    session_->main.chkLoggen.set(chkLoggen->checkState() == Qt::Checked ? 1 : 0);
    qm::chkLoggen_Click(*session_, *options_);
    refresh();
}

void FrmOpties::imOptionsToFolder_Click() {
    if (session_ == nullptr) return;
    const std::string path = qm::imOptionsToFolder_Click(*session_);
    // An empty path means there is nothing to open.
    if (!path.empty() && openSettingsFile) openSettingsFile(toQt(path));
}

void FrmOpties::cmdListExtensie_Down_Click() {
    if (session_ == nullptr) return;
    qm::cmdListExtensie_Down_Click(*options_);
    // The list's visibility is applied before the focus moves back to the input box, where Esc and
    // Alt+Down can hide it again.
    refresh();
    txtExtensie->setFocus(Qt::OtherFocusReason);
}

}  // namespace qm::ui
