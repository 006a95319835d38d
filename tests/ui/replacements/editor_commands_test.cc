/*
 * Presses OK through cmdOK_Click on an in-memory session and reads back the replacement table
 * built from the editor rows. The rows and the wildcard gJoker are the only inputs, and both must
 * be in the session before the call.
 */
#include "ui/replacements/editor_commands.h"

#include <gmock/gmock.h>

#include "support/session_fixture.h"

namespace qm::testing {
namespace {

using ::testing::ElementsAre;

class EditorCommandsTest : public SessionFixture {};

TEST_F(EditorCommandsTest, OkSetsTheWildcardFlagsBuildsTheTableAndReturnsToTheMainWindow) {
    s.lists.gJoker = '*';
    s.editor.rows = {{"a*b", "c"}, {"d", "e*"}, {"", ""}};
    cmdOK_Click(s);
    EXPECT_THAT(s.editor.table.JokerLeft, ElementsAre(true, false, false));
    EXPECT_THAT(s.editor.table.JokerRight, ElementsAre(false, true, false));
    EXPECT_EQ(s.editor.table.N_Replacements, 3);  // the empty last row too
    EXPECT_EQ(s.editor.table.LeftText[0], "a*b");
    // LeftTail holds what follows the wildcard: "a*b" leaves "b".
    EXPECT_EQ(s.editor.table.LeftTail[0], "b");
    EXPECT_EQ(editor.hidden, 1);
    EXPECT_EQ(s.editor.rows.size(), 3u);  // the rows stay
}

TEST_F(EditorCommandsTest, WithoutAWildcardNoRowHasOne) {
    // With gJoker at 0 the '*' is an ordinary character in both texts.
    s.lists.gJoker = 0;
    s.editor.rows = {{"a*b", "*"}};
    cmdOK_Click(s);
    EXPECT_THAT(s.editor.table.JokerLeft, ElementsAre(false));
    EXPECT_THAT(s.editor.table.JokerRight, ElementsAre(false));
}

TEST_F(EditorCommandsTest, OkWorksWithoutAnEditorWindow) {
    // The table must still be built when there is no window to hide.
    s.io.editor = nullptr;
    s.editor.rows = {{"a", "b"}};
    cmdOK_Click(s);
    EXPECT_EQ(s.editor.table.N_Replacements, 1);
}

}  // namespace
}  // namespace qm::testing
