#pragma once
// What the replacement list logic shows on the editor window. Every method has
// a do-nothing default: without a window (the headless front) nothing is shown.
#include <string>

namespace qm {

class EditorView {
  public:
    virtual ~EditorView() = default;
    // The rows were replaced or changed as a whole; redraw them.
    virtual void rowsChanged() {}
    // A row was appended as by Enter in the last row (the window grows or scrolls).
    virtual void rowAppended() {}
    // The editor window is made visible (an import fills a row).
    virtual void showEditor() {}
    // The editor was closed and opened afresh (RefreshFormReplacements): one
    // empty row, the design size, in the centre of the screen; it shows and the
    // main window stays hidden.
    virtual void editorReopened() {}
    // The editor's OK: hide the editor, show the main window.
    virtual void hideEditorShowMain() {}
    virtual void setTitle(const std::string& /*title*/) {}
    virtual std::string title() const { return {}; }
};

}  // namespace qm
