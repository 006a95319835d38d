#include "ui/replacements/editor_commands.h"

#include <gmock/gmock.h>

#include "support/session_fixture.h"

namespace qm::testing {
namespace {

using ::testing::ElementsAre;

class EditorCommandsTest : public SessionFixture {};

TEST_F(EditorCommandsTest, OkSetsTheWildcardFlagsBuildsTheTableAndReturnsToTheMainWindow) {
    s.gJoker = '*';
    s.rows = {{"a*b", "c"}, {"d", "e*"}, {"", ""}};
    cmdOK_Click(s);
    EXPECT_THAT(s.table.JokerLeft, ElementsAre(true, false, false));
    EXPECT_THAT(s.table.JokerRight, ElementsAre(false, true, false));
    EXPECT_EQ(s.table.N_Replacements, 3);  // the empty last row too
    EXPECT_EQ(s.table.LeftText[0], "a*b");
    EXPECT_EQ(s.table.LeftTail[0], "b");
    EXPECT_EQ(editor.hidden, 1);
    EXPECT_EQ(s.rows.size(), 3u);  // the rows stay
}

TEST_F(EditorCommandsTest, WithoutAWildcardNoRowHasOne) {
    s.gJoker = 0;
    s.rows = {{"a*b", "*"}};
    cmdOK_Click(s);
    EXPECT_THAT(s.table.JokerLeft, ElementsAre(false));
    EXPECT_THAT(s.table.JokerRight, ElementsAre(false));
}

TEST_F(EditorCommandsTest, OkWorksWithoutAnEditorWindow) {
    s.io.editor = nullptr;
    s.rows = {{"a", "b"}};
    cmdOK_Click(s);
    EXPECT_EQ(s.table.N_Replacements, 1);
}

}  // namespace
}  // namespace qm::testing
