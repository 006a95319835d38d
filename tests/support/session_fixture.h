#pragma once
// The in-memory session (support/memory_session.h) with a recording editor
// window and the options window's state.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_session.h"
#include "ui/options/options_state.h"
#include "ui/replacements/editor_view.h"
#include "ui/session.h"

namespace qm {

// Rows read as ('left', 'right') in test messages.
inline void PrintTo(const ReplacementRow& r, std::ostream* os) {
    *os << "('" << r.left << "', '" << r.right << "')";
}

}  // namespace qm

namespace qm::testing {

// Counts what the list logic tells the editor window.
class RecordingEditorView : public EditorView {
  public:
    void rowsChanged() override { ++redraws; }
    void rowAppended() override { ++appended; }
    void showEditor() override {
        ++shown;
        if (onShow) onShow();
    }
    void hideEditorShowMain() override { ++hidden; }
    void setTitle(const std::string& t) override { titles.push_back(t); }
    std::string title() const override { return titles.empty() ? std::string() : titles.back(); }

    int redraws = 0;
    int appended = 0;
    int shown = 0;
    int hidden = 0;
    std::vector<std::string> titles;
    std::function<void()> onShow;
};

class SessionFixture : public ::testing::Test, protected MemorySession {
  protected:
    SessionFixture() { s.io.editor = &editor; }

    SessionServices services() {
        SessionServices io = MemorySession::services();
        io.editor = &editor;
        return io;
    }

    // The lines, each ended by CR LF.
    static std::string crlfLines(std::initializer_list<std::string_view> lines) {
        std::string out;
        for (std::string_view l : lines) {
            out += l;
            out += "\r\n";
        }
        return out;
    }

    RecordingEditorView editor;
    OptionsState options;  // the options window's state
};

}  // namespace qm::testing
