#pragma once
// The open and save dialogs of list files, as Qt file dialogs.
#include <QStringList>

#include "ui/replacements/list_commands.h"

class QFileDialog;
class QWidget;

namespace qm {

// "Text (*.txt)|*.txt" (description and pattern, pair after pair) as Qt's name filters.
QStringList qtNameFilters(const std::string& filter);

// Sets a dialog up as the request says: filters, the default suffix, the preset
// folder and name. A save dialog asks no question of its own about an existing
// file; the Save command asks it.
void configureListFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save);

class QtListFileDialogs : public ListFileDialogs {
  public:
    explicit QtListFileDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> showSave(const FileDialogRequest& request) override;
    std::optional<std::string> showOpen(const FileDialogRequest& request) override;

  private:
    std::optional<std::string> show(const FileDialogRequest& request, bool save);
    QWidget* parent_;
};

}  // namespace qm
