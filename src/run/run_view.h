#pragma once
// What a run shows while it works, and the questions it asks: captions,
// progress, message boxes, and a yield to the event queue. The main window,
// the headless front and the tests each implement it.
#include <string>

namespace qm {

enum class Label { Files, TotalFiles, Percentage, Tijd, Extensions };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };
enum class Icon { None, Information, Critical };

struct ProgressBar;

class RunView {
  public:
    virtual ~RunView() = default;
    virtual void setLabel(Label label, const std::string& caption) = 0;
    virtual void showProgress(const ProgressBar& bar) = 0;
    // A message box with a user at the window; returns the button pressed.
    virtual Answer ask(const std::string& text, Buttons buttons, Icon icon = Icon::None) = 0;
    // A message box's text in an unattended run: shown without waiting for anyone.
    virtual void notice(const std::string& text) = 0;
    // Serves the event queue: Exit may be pressed here.
    virtual void yield() = 0;
};

}  // namespace qm
