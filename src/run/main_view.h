#pragma once
// What the run logic shows on the main window, and the questions it asks. The
// Qt window, the headless front and the tests each implement it.
#include <string>

#include "run/run_view.h"

namespace qm {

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

class MainView : public RunView {
  public:
    virtual void showControls(const MainControls& controls) = 0;
    virtual void focusField(Field field) = 0;
    // A path field's text was set by the logic (settings file, folder tree).
    virtual void showPathField(Field field, const std::string& text) = 0;
    // Serves the event queue for about millis milliseconds (the start delay).
    virtual void yieldFor(int millis) = 0;
    // Closes the three windows (Exit, or a run that ends the program).
    virtual void closeWindows() = 0;
};

}  // namespace qm
