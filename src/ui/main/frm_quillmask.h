#pragma once
// The main window frmQuillmask: the source and target fields, the folder tree,
// OK, Go and Exit, the two picture hotspots and the statistics area. It is the
// run's MainView; the session it is attached to lives as long as the window.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <atomic>
#include <functional>
#include <string>

#include "run/main_view.h"
#include "run/run_driver.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qm {
struct Session;
}

namespace qm::ui {

class FrmFolderTree;
class FrmHotspot;
class FrmOpties;

class FrmQuillmask : public QWidget, public MainView {
    Q_OBJECT
  public:
    using AskHook = std::function<Answer(const std::string& text, Buttons, Icon)>;

    explicit FrmQuillmask(QWidget* parent = nullptr);
    ~FrmQuillmask() override;

    // Binds the window to its session and to the options window (which may be null).
    void attach(Session& s, FrmOpties* options);
    Session* session() const { return session_; }

    // Shows the window in the middle of its screen.
    void showCentered();
    // The unattended start's OK, Go and Exit, with the controls guarded as for a run.
    RunOutcome runUnattended();
    // A raised flag (SIGINT, SIGTERM) acts as Exit at the next yield or within 100 ms.
    void watchStopSignal(const std::atomic<int>* flag);

    // Message boxes are answered by this hook when it is set (tests); otherwise
    // a modal QMessageBox waits for the user.
    AskHook askHook;
    // imList opens the replacement list editor; until there is one, nothing.
    std::function<void()> openEditor;

    // True while Go's run is under way (it yields to the event queue).
    bool running() const { return running_; }
    // What the last Go pressed on the window ended with.
    RunOutcome lastOutcome() const { return lastOutcome_; }

    // MainView
    void setLabel(Label label, const std::string& caption) override;
    void showProgress(const ProgressBar& bar) override;
    void showControls(const MainControls& controls) override;
    void focusField(Field field) override;
    void showPathField(Field field, const std::string& text) override;
    Answer ask(const std::string& text, Buttons buttons, Icon icon) override;
    void notice(const std::string& text) override;
    void yield() override;
    void yieldFor(int millis) override;
    void closeWindows() override;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void build();
    QLineEdit* field(Field f) const;
    void applyControls();
    void setBusyPointer(bool busy);
    void checkStopSignal();

    // Handlers of the window's controls.
    void cmdAnonymize_Click();
    void cmdGo_Click();
    void cmdExit_Click();
    void imList_Click();
    void imOpties_Click();
    void Text1_DblClick(Field f);
    void FolderTreeview1_Picked(const QString& path);

    Session* session_ = nullptr;
    FrmOpties* options_ = nullptr;
    MainControls controls_;
    bool running_ = false;
    bool busy_ = false;
    bool closing_ = false;
    RunOutcome lastOutcome_ = RunOutcome::Completed;
    const std::atomic<int>* stopSignal_ = nullptr;
    QTimer stopWatch_;
    QElapsedTimer sinceEvents_;  // paces the run's yields to about 60 a second

    QLabel* lblPassword_1 = nullptr;
    QLabel* lblPassword_2 = nullptr;
    QLineEdit* Text1_0 = nullptr;
    QLineEdit* Text1_2 = nullptr;
    QLabel* Image1 = nullptr;
    FrmHotspot* imList = nullptr;
    FrmHotspot* imOpties = nullptr;
    QPushButton* cmdGo = nullptr;
    QPushButton* cmdAnonymize = nullptr;
    QPushButton* cmdExit = nullptr;
    QLabel* lblExtensions = nullptr;
    QLabel* lblFiles = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblTotalFiles = nullptr;
    QLabel* lblPercentage = nullptr;
    QLabel* lblTijd = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    FrmFolderTree* FolderTreeview1 = nullptr;
    QTimer* Timer1 = nullptr;  // the start delay
};

}  // namespace qm::ui
