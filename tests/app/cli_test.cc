// The headless front as a user runs it: a settings file, a tree, a list; the
// target tree, the log, the output and the exit status.
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace qm {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The folder part of path is made first, so path needs a slash, and a single quote in it would end
// the shell's quoting. ASSERT_EQ needs a void function and leaves only this one: the calling test
// goes on after a failed mkdir.
void write(const std::string& path, const std::string& bytes) {
    std::string folder = path.substr(0, path.rfind('/'));
    std::string cmd = "mkdir -p '" + folder + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Binary mode keeps the line ends as given; the temporary stream is closed at the end of the
    // statement, so the front sees the whole file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened gives an empty text, the same as an empty file.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) {
    return std::ifstream(path).good();
}

class CliTest : public ::testing::Test {
  protected:
    // args is pasted in unquoted, so the shell splits it at blanks. The cd lets a test name its
    // settings file relative to the test's folder, and QUILLMASK_DATA keeps Init.dat and the log
    // inside it.
    Outcome cli(const std::string& args) {
        const std::string cmd = "cd '" + tmp.path() + "' && QUILLMASK_DATA='" + (tmp / "data") +
                                "' '" QM_CLI_PATH "' " + args + " >'" + (tmp / "stdout") + "' 2>'" +
                                (tmp / "stderr") + "'";
        Outcome o;
        const int raw = std::system(cmd.c_str());
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = read(tmp / "stdout");
        o.err = read(tmp / "stderr");
        return o;
    }

    // a.txt and b.txt hold four matches for the list between them; c.bin holds Jan too, so a
    // replacement in a file marked 0 would show.
    void fixture(const std::string& logLine = "log=1") {
        write(tmp / "src/a.txt", "Jan de Vries woont in Utrecht.\r\n");
        write(tmp / "src/sub/b.txt", "Jan en Piet\n");
        write(tmp / "src/sub/c.bin", "Jan");
        write(tmp / "list.txt", "Jan|Person A\r\nPiet|Person B\r\nUtrecht|City X||\r\n");
        // The slash binds tighter than the plus, so the first \r\n goes in with the name and ends
        // the source path's line.
        write(tmp / "run.dat", tmp / "src\r\n" + (tmp / "out") + "\r\n" + (tmp / "list.txt") +
                                   "\r\n" + logLine + "\r\nsep=|\r\njok=*\r\n1.txt\r\n0.bin\r\n");
    }

    std::vector<std::string> logLines() {
        std::vector<std::string> out;
        std::istringstream in(read(tmp / "data/Quillmask.log"));
        for (std::string line; std::getline(in, line);) {
            checkQuoted(line);
            // Cuts off the opening quote with the time, and the closing quote with the \r. In
            // "12:34:56 Vervangingen: 4"\r, 27 characters, the first blank is at 9, so 27 - 9 - 3
            // = 15 characters are kept from 10 on: Vervangingen: 4.
            out.push_back(line.substr(line.find(' ') + 1, line.size() - line.find(' ') - 3));
        }
        return out;
    }
    static void checkQuoted(const std::string& line) {
        EXPECT_TRUE(line.size() >= 3 && line.front() == '"' && line.back() == '\r') << line;
    }

    testing::TempFolder tmp;
};

TEST_F(CliTest, RunsTheSettingsFileUnattended) {
    fixture();
    const Outcome o = cli("-if run.dat");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read(tmp / "out/a.txt"), "Person A de Vries woont in City X.\r\n");
    EXPECT_EQ(read(tmp / "out/sub/b.txt"), "Person A en Person B\n");
    EXPECT_EQ(read(tmp / "out/sub/c.bin"), "Jan");
    EXPECT_EQ(o.out, "Scanned: 2\nSkipped: 1\nHits: 4\nDone !\n0 min 0 sec\n");
    // Totaal counts the source bytes, those of the skipped file too: 32 for a.txt, 12 for b.txt
    // and 3 for c.bin make 47.
    const std::vector<std::string> expected = {
        "",  // the dashed line holds the date; checked below
        tmp / "src/a.txt  ----  Hits: 2",
        tmp / "src/sub/b.txt  ----  Hits: 2",
        "  ",
        "Initialisatie-bestand: run.dat",
        "Substitutie-bestand: " + (tmp / "list.txt"),
        "quillmasked: 2 bestanden",
        "Overgeslagen: 1 bestanden",
        "Vervangingen: 4",
        "Totaal: 47 bytes",
        "Verstreken tijd: 0 min 0 sec",
    };
    std::vector<std::string> lines = logLines();
    // Stops here on a wrong count, since lines[0] and lines.back() need a line to exist.
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[0].substr(0, 25), std::string(25, '-'));
    lines[0] = "";
    // The elapsed time may reach a second on a slow machine.
    if (lines.back() == "Verstreken tijd: 0 min 1 sec") lines.back() = expected.back();
    EXPECT_EQ(lines, expected);
    // OK saved the settings in the data folder's Init.dat.
    EXPECT_EQ(read(tmp / "data/Init.dat"), read(tmp / "run.dat"));
}

TEST_F(CliTest, CommandLinesThatStartNoRun) {
    fixture();
    EXPECT_EQ(cli("").status, 2);  // no Init.dat in the data folder: the usage
    EXPECT_EQ(cli("-dy 500").status, 2);
    const Outcome missing = cli("-if nothing.dat");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("Initialisatiebestand bestaat niet: nothing.dat"),
              std::string::npos);
    EXPECT_EQ(cli("--bogus").status, 2);
    EXPECT_EQ(cli("--help").status, 0);
    // None of the calls above may get as far as making the target folder.
    EXPECT_FALSE(exists(tmp / "out"));
}

TEST_F(CliTest, WithoutArgumentsTheDataFoldersSettingsRun) {
    fixture();
    write(tmp / "data/Init.dat", read(tmp / "run.dat"));
    EXPECT_EQ(cli("").status, 0);
    EXPECT_EQ(read(tmp / "out/sub/b.txt"), "Person A en Person B\n");
}

TEST_F(CliTest, AMissingSourceExitsWithThree) {
    fixture();
    write(tmp / "bad.dat", tmp / "nothing\r\n" + (tmp / "out") + "\r\n" + (tmp / "list.txt") +
                               "\r\nlog=0\r\nsep=|\r\njok=*\r\n");
    const Outcome o = cli("-if bad.dat");
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("Source folder doesn't exist."), std::string::npos);
    write(tmp / "empty.dat", "\r\n\r\n" + (tmp / "list.txt") + "\r\nlog=0\r\nsep=|\r\njok=*\r\n");
    EXPECT_EQ(cli("-if empty.dat").status, 3);  // an empty source is a missing one
}

TEST_F(CliTest, FilesThatFailAreReportedWithStatusOne) {
    fixture();
    write(tmp / "src/sub/zz.txt", "Jan");
    // A folder in the place of the target file makes this one file fail, even for root, whom file
    // permissions would not stop.
    ASSERT_EQ(std::system(("mkdir -p '" + (tmp / "out/sub/zz.txt") + "'").c_str()), 0);
    const Outcome o = cli("-if run.dat");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("1 file could not be handled:"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(tmp / "out/sub/zz.txt"), std::string::npos) << o.err;
    EXPECT_EQ(read(tmp / "out/a.txt"), "Person A de Vries woont in City X.\r\n");
}

}  // namespace
}  // namespace qm
