#pragma once
// A recording MainView for tests: keeps every caption, control state, question
// and notice; answers questions from a queue (then OK / Yes); and can press
// Exit at a chosen yield.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run/main_view.h"
#include "run/progress_bar.h"

namespace qm {
struct Session;
}

namespace qm::testing {

class FakeMainView : public MainView {
  public:
    struct Question {
        std::string text;
        Buttons buttons;
        Icon icon;
    };

    void attach(Session& s) { session_ = &s; }

    // Exit (Beeindigd and the windows closed) at yield number n, counted from 1.
    void exitAtYield(int n) { exitAt_ = n; }
    // Exit at the first yield at which ready() holds (asked at every yield).
    void exitWhen(std::function<bool()> ready) { exitWhen_ = std::move(ready); }
    void answerNext(Answer a) { answers_.push_back(a); }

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

    // The latest caption of a label ("" when never set) and every caption in order.
    std::string label(Label l) const;
    std::vector<std::string> history(Label l) const;

    std::vector<Question> questions;
    std::vector<std::string> notices;
    std::vector<Field> focused;
    std::map<Field, std::string> pathFields;
    MainControls controls;
    ProgressBar bar;
    std::vector<ProgressBar> bars;
    int yields = 0;
    int timedYields = 0;
    int closed = 0;

  private:
    Session* session_ = nullptr;
    std::map<Label, std::vector<std::string>> labels_;
    std::deque<Answer> answers_;
    int exitAt_ = 0;
    std::function<bool()> exitWhen_;
};

}  // namespace qm::testing
