/*
 * Stores what the run shows in public members for a test to check, and plays the user's part:
 * queued answers and an Exit pressed from within yield(). The Exit needs attach() first; without a
 * session yield() presses nothing.
 */
#include "support/fake_main_view.h"

#include "ui/main/go_button.h"
#include "ui/session.h"

namespace qm::testing {

void FakeMainView::setLabel(Label label, const std::string& caption) {
    labels_[label].push_back(caption);
}

void FakeMainView::showProgress(const ProgressBar& b) {
    bar = b;
    bars.push_back(b);
}

void FakeMainView::showControls(const MainControls& c) {
    controls = c;
}
void FakeMainView::focusField(Field field) {
    focused.push_back(field);
}
void FakeMainView::showPathField(Field field, const std::string& text) {
    pathFields[field] = text;
}

Answer FakeMainView::ask(const std::string& text, Buttons buttons, Icon icon) {
    questions.push_back({text, buttons, icon});
    // Answers go out in the order they were queued, whatever the buttons of the question.
    if (!answers_.empty()) {
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

void FakeMainView::notice(const std::string& text) {
    notices.push_back(text);
}

void FakeMainView::yield() {
    ++yields;
    // Equality, so Exit is pressed once, not again at later yields.
    if (exitAt_ > 0 && yields == exitAt_ && session_ != nullptr) {
        cmdExit_Click(*session_);
    }
    if (exitWhen_ && session_ != nullptr && exitWhen_()) {
        // Cleared before the click, so a yield during it does not press Exit again.
        exitWhen_ = {};
        cmdExit_Click(*session_);
    }
}

// Also counts in yields, so exitAtYield() numbers both kinds together.
void FakeMainView::yieldFor(int) {
    ++timedYields;
    yield();
}

void FakeMainView::closeWindows() {
    ++closed;
}

std::string FakeMainView::label(Label l) const {
    auto it = labels_.find(l);
    return it == labels_.end() || it->second.empty() ? std::string() : it->second.back();
}

std::vector<std::string> FakeMainView::history(Label l) const {
    auto it = labels_.find(l);
    return it == labels_.end() ? std::vector<std::string>() : it->second;
}

}  // namespace qm::testing
