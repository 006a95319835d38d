#pragma once
// The main window on a terminal, for the headless front: progress on stderr
// (one line kept up to date, only when stderr is a terminal), message texts on
// stderr, and the closing statistics as the labels would show them. On a
// terminal texts are shown in their display form (a byte that is no UTF-8 and
// a control character as '?'); elsewhere (a file, a pipe) as the bytes they are.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "run/main_view.h"
#include "run/progress_bar.h"

namespace qm {

struct Session;

class TerminalView : public MainView {
  public:
    // stopSignal is raised by a signal handler (platform/stop_signal.h): the
    // next yield acts as Exit.
    TerminalView(bool stderrIsTerminal, const std::atomic<int>& stopSignal);
    void attach(Session& s) { session_ = &s; }

    void setLabel(Label label, const std::string& caption) override;
    void showProgress(const ProgressBar& bar) override;
    void showControls(const MainControls&) override {}
    void focusField(Field) override {}
    void showPathField(Field, const std::string&) override {}
    Answer ask(const std::string& text, Buttons buttons, Icon icon) override;
    void notice(const std::string& text) override;
    void yield() override;
    void yieldFor(int millis) override;
    void closeWindows() override;

    // The statistics area's texts, one line each, as shown at the end of a run.
    std::string statistics() const;
    const std::string& label(Label l) const;

  private:
    void drawProgress(bool force);
    void clearProgress();
    std::string shown(const std::string& text) const;

    bool terminal_;
    const std::atomic<int>& stop_;
    Session* session_ = nullptr;
    std::map<Label, std::string> labels_;
    ProgressBar bar_;
    int64_t lastDraw_ = 0;
    bool lineShown_ = false;
};

}  // namespace qm
