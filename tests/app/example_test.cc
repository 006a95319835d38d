// The bundled example, whose settings file names its folders relative to
// itself, runs from any current folder.
#include <filesystem>

#include "cli_runner.h"

namespace qm::testing {
namespace {

class ExampleTest : public CliCase {};

TEST_F(ExampleTest, RunsFromAnyFolder) {
    namespace fs = std::filesystem;
    // The run writes to project/build, beside the examples, so it works on a copy and the source
    // tree stays as it is.
    fs::create_directories(tmp / "project");
    fs::copy(fs::path(QM_SOURCE_DIR) / "examples", tmp / "project/examples",
             fs::copy_options::recursive);
    fs::create_directories(tmp / "elsewhere");
    for (const char* named :
         {"../project/examples/example.dat", "$T/project/examples/example.dat"}) {
        // Without this the second pass could succeed on the letter the first one left.
        fs::remove_all(tmp / "project/build");
        // named stays outside the quotes, so that the shell running the script fills in $T.
        const CliRun r = shell(std::string("cd elsewhere && \"$QM_CLI\" -if ") + named);
        EXPECT_EQ(r.status, 0) << named << ": " << r.err;
        // Cut before Done !, as the elapsed time printed after it can vary.
        EXPECT_EQ(r.out.substr(0, r.out.find("Done !")), "Scanned: 3\nSkipped: 1\nHits: 17\n");
        const std::string letter =
            readFile(tmp / "project/build/example-output/letters/letter-vries.txt");
        EXPECT_NE(letter.find("Person A"), std::string::npos) << named;
        EXPECT_EQ(letter.find("Jan de Vries"), std::string::npos) << named;
        EXPECT_TRUE(treeBelow(tmp / "elsewhere").empty()) << named;
    }
}

}  // namespace
}  // namespace qm::testing
