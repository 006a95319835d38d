#pragma once
// What the run logic shows on the main window, and the questions it asks. The
// Qt window, the headless front and the tests each implement it.
#include <string>

namespace qm {

enum class Label { Files, TotalFiles, Percentage, Tijd, Extensions };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };
enum class Icon { None, Information, Critical };
enum class Field { Source, Target };
enum class Colour { Black, Red };

inline constexpr const char* kGoIdle = ">----------->";
inline constexpr const char* kGoChanged = ">------------>>>>";
inline constexpr const char* kGoArmed = "GO !";

// The states of the main window's controls that a run changes.
struct MainControls {
    std::string goCaption = kGoIdle;
    bool goEnabled = false;
    bool okEnabled = true;
    bool fieldsEnabled = true;
    Colour sourceColour = Colour::Black;
    Colour targetColour = Colour::Black;
    bool busyPointer = false;
    bool loggingBoxEnabled = true;
    bool operator==(const MainControls&) const = default;
};

struct ProgressBar;

class MainView {
  public:
    virtual ~MainView() = default;
    virtual void setLabel(Label label, const std::string& caption) = 0;
    virtual void showProgress(const ProgressBar& bar) = 0;
    virtual void showControls(const MainControls& controls) = 0;
    virtual void focusField(Field field) = 0;
    // A path field's text was set by the logic (settings file, folder tree).
    virtual void showPathField(Field field, const std::string& text) = 0;
    // A message box with a user at the window; returns the button pressed.
    virtual Answer ask(const std::string& text, Buttons buttons, Icon icon = Icon::None) = 0;
    // A message box's text in an unattended run: shown without waiting for anyone.
    virtual void notice(const std::string& text) = 0;
    // Serves the event queue: Exit may be pressed here.
    virtual void yield() = 0;
    // Serves the event queue for about millis milliseconds (the start delay).
    virtual void yieldFor(int millis) = 0;
    // Closes the three windows (Exit, or a run that ends the program).
    virtual void closeWindows() = 0;
};

}  // namespace qm
