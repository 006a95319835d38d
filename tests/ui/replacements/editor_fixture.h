#pragma once
// The in-memory session (support/memory_session.h) with the wildcard "*", a
// folder "/lists" and an editor view that keeps a grid in step with the list reader as the window
// does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_session.h"
#include "support/session_fixture.h"  // PrintTo for rows
#include "ui/replacements/editor_grid.h"
#include "ui/replacements/editor_view.h"
#include "ui/session.h"

namespace qm::testing {

class GridEditorView : public EditorView {
  public:
    explicit GridEditorView(EditorGrid& grid) : grid_(grid) {}
    void rowsChanged() override { grid_.RowsChanged(); }
    void rowAppended() override { grid_.RowAppended(); }
    void showEditor() override { ++shown; }
    void editorReopened() override { ++reopened; }
    void hideEditorShowMain() override { ++hidden; }
    void setTitle(const std::string& t) override {
        title_ = t;
        titles.push_back(t);
    }
    std::string title() const override { return title_; }

    int shown = 0;
    int reopened = 0;
    int hidden = 0;
    std::vector<std::string> titles;

  private:
    EditorGrid& grid_;
    std::string title_ = editorTitle();
};

class EditorFixture : public ::testing::Test, protected MemorySession {
  protected:
    EditorFixture() : grid(s.editor.rows), editor(grid) {
        disk.addFolder("/lists");
        s.lists.gJoker = '*';
        s.io.editor = &editor;
        grid.Form_Load(s.lists.gJoker);
    }

    // Rows typed into a fresh editor: the first row's texts, then Enter in the
    // last row and the next row's texts, and so on.
    void type(const std::vector<ReplacementRow>& rows) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i > 0) grid.KeyDown({Column::Links, grid.LastRow()}, kKeyEnter);
            s.editor.rows.back() = rows[i];
        }
    }

    EditorGrid grid;
    GridEditorView editor;
};

}  // namespace qm::testing
