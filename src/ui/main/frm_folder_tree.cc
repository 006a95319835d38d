#include "ui/main/frm_folder_tree.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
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
    for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
    setHeaderHidden(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    setAutoScroll(true);
}

void FrmFolderTree::setSelectedPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    const QModelIndex index = model_->index(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!index.isValid()) return;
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

void FrmFolderTree::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        confirm();
        return;
    }
    QTreeView::keyPressEvent(e);
}

void FrmFolderTree::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeView::mouseDoubleClickEvent(e);
    if (indexAt(e->position().toPoint()).isValid()) confirm();
}

}  // namespace qm::ui
