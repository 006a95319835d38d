/*
 * Turns a file request into a modal QFileDialog and returns the chosen path with the platform's
 * separators, or nothing when the user cancels. Saving and opening share this route and differ by
 * one flag.
 */
#include "ui/replacements/frm_list_file_dialogs.h"

#include <QDir>
#include <QFileDialog>

namespace qm {

QStringList qtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    // The filter alternates descriptions and patterns: "Lists|*.txt;*.lst" becomes "Lists (*.txt
    // *.lst)". A last part without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses, so a description that already has them is
        // used unchanged and its separate pattern part is ignored.
        out << (description.contains(QLatin1Char('('))
                    ? description
                    : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    if (out.isEmpty()) out << QStringLiteral("All files (*)");
    return out;
}

void configureListFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save) {
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog itself asks nothing when an existing file is chosen for saving; the caller simply
    // receives its path.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(qtNameFilters(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    // An empty folder or name is skipped, which leaves the dialog's own starting values in place.
    if (!request.initDir.empty()) dialog.setDirectory(QString::fromStdString(request.initDir));
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
}

std::optional<std::string> QtListFileDialogs::showSave(const FileDialogRequest& request) {
    return show(request, true);
}

std::optional<std::string> QtListFileDialogs::showOpen(const FileDialogRequest& request) {
    return show(request, false);
}

std::optional<std::string> QtListFileDialogs::show(const FileDialogRequest& request, bool save) {
    QFileDialog dialog(parent_);
    configureListFileDialog(dialog, request, save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
}

}  // namespace qm
