#pragma once
// Answers the list file dialogs from a queue (none left: cancelled) and keeps
// what they were shown with.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/replacements/list_commands.h"

namespace qm::testing {

class FakeListFileDialogs : public ListFileDialogs {
  public:
    std::optional<std::string> showSave(const FileDialogRequest& r) override {
        saves.push_back(r);
        return next();
    }
    std::optional<std::string> showOpen(const FileDialogRequest& r) override {
        opens.push_back(r);
        return next();
    }
    void answer(std::optional<std::string> a) { answers.push_back(std::move(a)); }

    std::vector<FileDialogRequest> saves, opens;

  private:
    std::optional<std::string> next() {
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<std::string>> answers;
};

}  // namespace qm::testing
