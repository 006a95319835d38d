#pragma once
// The folder picker FolderTreeview1: a tree of folders only. Picking ends when
// the user confirms a folder with a double-click or Enter; picked() then
// reports the selected folder's path.
#include <QtWidgets/QTreeView>

class QFileSystemModel;

namespace qm::ui {

class FrmFolderTree : public QTreeView {
    Q_OBJECT
  public:
    explicit FrmFolderTree(QWidget* parent);

    // Selects path and opens the tree down to it; a path that is no folder
    // leaves the selection as it was.
    void setSelectedPath(const QString& path);
    // The selected folder, or "" when none is selected.
    QString selectedPath() const;
    QFileSystemModel* folders() const { return model_; }

  signals:
    void picked(const QString& path);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void confirm();
    QFileSystemModel* model_;
    void keepSelectionInView();
    // Until the user takes over, the selection is kept in view while folders load.
    bool following_ = false;
};

}  // namespace qm::ui
