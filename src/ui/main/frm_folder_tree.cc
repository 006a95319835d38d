/*
 * Shows the file system's folders as a tree and emits picked() when one is confirmed. The model
 * lists folders in the background, so rows can shift after setSelectedPath has chosen one;
 * following_ is set there and has the selection scrolled back to the centre after such changes. A
 * mouse press, wheel turn or key press clears it, which leaves the scroll position to the user.
 */
#include "ui/main/frm_folder_tree.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QFileSystemModel>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>

namespace qm::ui {

FrmFolderTree::FrmFolderTree(QWidget* parent)
    : QTreeView(parent), model_(new QFileSystemModel(this)) {
    setObjectName(QStringLiteral("FolderTreeview1"));
    setAccessibleName(QStringLiteral("Folders"));
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setReadOnly(true);
    model_->setRootPath(QDir::rootPath());
    setModel(model_);
    // Column 0 holds the name; the model's other columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
    setHeaderHidden(true);
    // A double-click confirms a folder here, so it must not also open or close the branch.
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    setAutoScroll(true);
    // Folders are listed and sorted in the background, which moves the rows:
    // the selection is brought into view again after each change.
    connect(model_, &QFileSystemModel::directoryLoaded, this, &FrmFolderTree::keepSelectionInView);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &FrmFolderTree::keepSelectionInView);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &FrmFolderTree::keepSelectionInView);
}

void FrmFolderTree::keepSelectionInView() {
    if (!following_) return;
    // Delayed until control is back in the event loop, so the view can finish handling the model's
    // change first. following_ is tested again because the user may have clicked in between, and
    // with this as context the call is dropped if the tree is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (following_ && currentIndex().isValid())
            scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
    });
}

void FrmFolderTree::setSelectedPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QModelIndex index = model_->index(folder);
    if (!index.isValid()) return;
    // Set before expanding, since opening branches can start the loading whose signals
    // keepSelectionInView answers.
    following_ = true;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QString FrmFolderTree::selectedPath() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

void FrmFolderTree::confirm() {
    const QString path = selectedPath();
    if (!path.isEmpty()) emit picked(QDir::toNativeSeparators(path));
}

void FrmFolderTree::mousePressEvent(QMouseEvent* e) {
    following_ = false;
    QTreeView::mousePressEvent(e);
}

void FrmFolderTree::wheelEvent(QWheelEvent* e) {
    following_ = false;
    QTreeView::wheelEvent(e);
}

void FrmFolderTree::keyPressEvent(QKeyEvent* e) {
    following_ = false;
    // The Enter key of the keypad carries KeypadModifier, which is masked out; with Ctrl, Shift or
    // Alt the key goes to QTreeView instead.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        confirm();
        return;
    }
    QTreeView::keyPressEvent(e);
}

void FrmFolderTree::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeView::mouseDoubleClickEvent(e);
    // A double-click on the empty area below the rows must not confirm the folder that happens to
    // be selected.
    if (indexAt(e->position().toPoint()).isValid()) confirm();
}

}  // namespace qm::ui
