#pragma once
// The options window frmOpties: borderless, modal over the main window and
// centred on it. It draws the options state its holder gives it (OptionsState)
// and the session's extension list, hands every
// key and click to the options logic, and draws again.
#include <QtWidgets/QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qm {
struct Session;
struct OptionsState;
}  // namespace qm

namespace qm::ui {

class FrmHotspot;

class FrmOpties : public QWidget {
    Q_OBJECT
  public:
    explicit FrmOpties(QWidget* mainWindow);
    // The session and the options window's state, both held by the caller.
    void attach(Session& s, OptionsState& options);

    // imOpties_Click: shown modal over the main window, centred on it.
    void showModal();
    // The run driver disables the logging box while a run lasts.
    void setLoggingBoxEnabled(bool enabled);
    // Form_Click and lblFiles_Click of the main window.
    void hideExtensionList();
    // Draws what the session holds.
    void refresh();

    // Shows the settings file; by default with the desktop's own opener
    // (QDesktopServices), never through a shell. Tests replace it.
    std::function<void(const QString& path)> openSettingsFile;

  protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void build();
    void Form_Activate();
    void cmdToepassen_Click();
    void chkLoggen_Click();
    void imOptionsToFolder_Click();
    void cmdListExtensie_Down_Click();
    bool keyDown(QObject* control, const QKeyEvent& key);
    void refreshList();

    Session* session_ = nullptr;
    OptionsState* options_ = nullptr;
    QLabel* lblExtensies = nullptr;
    QLineEdit* txtExtensie = nullptr;
    QPushButton* cmdListExtensie_Down = nullptr;
    QListWidget* lstExtensie = nullptr;
    QCheckBox* chkLoggen = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtSeparator = nullptr;
    QLabel* lblSeparator = nullptr;
    QLineEdit* txtJoker = nullptr;
    QLabel* Label1 = nullptr;
    FrmHotspot* imOptionsToFolder = nullptr;
    QPushButton* cmdToepassen = nullptr;
};

}  // namespace qm::ui
