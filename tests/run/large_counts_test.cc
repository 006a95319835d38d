// Statistics count on past the 16-bit range of the captions of old.
#include "run_fixture.h"
#include "ui/main/go_button.h"

namespace qm::testing {
namespace {

class LargeCountsTest : public RunFixture {};

TEST_F(LargeCountsTest, FortyThousandEmptyFilesAreAllCounted) {
    useRows({{"Jan", "X"}});
    mark({".txt"});
    for (int i = 0; i < 40000; ++i) disk.addFile("/src/f" + std::to_string(i) + ".txt", "");
    disk.addFile("/src/other.bin", "");
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    EXPECT_EQ(view.label(Label::TotalFiles), "Scanned: 40000\r\nSkipped: 1");
}

}  // namespace
}  // namespace qm::testing
