// The proofs of a copy as a user asks for them on the command line: a dry run
// that leaves every byte, name and time as it was, a report that names what
// the real run then does, and the leak check's exit status.
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "cli_runner.h"

namespace qm::testing {
namespace {

// Every entry below root: kind, size, modification time to the nanosecond,
// mode, and a file's bytes or a link's target.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const std::string& rel : treeBelow(root)) {
        const std::string path = root + "/" + rel;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                           std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) what += " " + readFile(path);
        if (S_ISLNK(st.st_mode)) what += " -> " + std::filesystem::read_symlink(path).string();
        out[rel] = what;
    }
    return out;
}

class ProofsTest : public CliCase {
  protected:
    void tree() {
        writeFile(tmp / "src/a.txt", "Jan en Piet");
        writeFile(tmp / "src/sub/b.txt", "Piet");
        writeFile(tmp / "src/c.bin", "Jan");
        std::filesystem::create_symlink("a.txt", tmp / "src/link.txt");
        writeFile(tmp / "out/old.txt", "an earlier copy");
        std::filesystem::create_directories(tmp / "data");
    }
    TempFolder reports;  // outside the tree compared
};

TEST_F(ProofsTest, ADryRunChangesNothingAndReportsWhatTheRunWouldDo) {
    tree();
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    const auto before = snapshot(tmp.path());
    const CliRun dry =
        shell("\"$QM_CLI\" -if run.dat --dry-run --report " + quoted(reports / "dry.jsonl"));
    EXPECT_EQ(dry.status, 0) << dry.err;
    auto after = snapshot(tmp.path());
    after.erase(".stdout");
    after.erase(".stderr");
    auto expected = before;
    expected.erase(".stdout");
    expected.erase(".stderr");
    EXPECT_EQ(after, expected) << "a dry run leaves every name, byte and time as it was";
    const std::string report = readFile(reports / "dry.jsonl");
    EXPECT_NE(report.find("\"path\":\"a.txt\",\"action\":\"not_written\""), std::string::npos);
    EXPECT_NE(report.find("\"dry_run\":true"), std::string::npos);
    // The hashes are those sha256sum gives.
    const CliRun sum = shell("sha256sum src/a.txt");
    if (sum.status == 0) {
        const std::string hex = sum.out.substr(0, 64);
        EXPECT_NE(report.find("\"sha256_in\":\"" + hex + "\""), std::string::npos) << report;
    }

    // The real run shows the same statistics, and makes what the dry run named.
    const CliRun real = shell("\"$QM_CLI\" -if run.dat --report " + quoted(reports / "real.jsonl"));
    EXPECT_EQ(real.status, 0) << real.err;
    auto withoutTime = [](std::string text) { return text.substr(0, text.find(" min ")); };
    EXPECT_EQ(withoutTime(real.out), withoutTime(dry.out));
    EXPECT_EQ(readFile(tmp / "out/a.txt"), "X en Y");
    const std::string realReport = readFile(reports / "real.jsonl");
    EXPECT_NE(realReport.find("\"path\":\"a.txt\",\"action\":\"transformed\""), std::string::npos);
    const auto summaryOf = [](const std::string& text) {
        const std::string s = text.substr(text.find("{\"type\":\"summary\""));
        return s.substr(0, s.find(",\"seconds\""));
    };
    EXPECT_EQ(summaryOf(realReport), summaryOf(report));
}

TEST_F(ProofsTest, TheLeakCheckSaysWhatItFoundAndExitsWithFive) {
    tree();
    writeFile(tmp / "src/shout.bin", "JAN EN PIET");  // copied as it is
    settings("run.dat", tmp / "src", tmp / "out");
    const CliRun r = shell("\"$QM_CLI\" -if run.dat --verify");
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("LEAK shout.bin: row 1 at byte 0 (case)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("LEAK c.bin: row 1 at byte 0 (exact)"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Leaks: 3"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("Jan"), std::string::npos) << "never the listed text";

    // Options that can't go together are refused before anything is made.
    const CliRun both = shell("\"$QM_CLI\" -if run.dat --dry-run --verify");
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("a --dry-run writes no target to check"), std::string::npos);
}

}  // namespace
}  // namespace qm::testing
