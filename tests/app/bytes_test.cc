// Bytes are bytes, end to end through the headless front: paths from a
// settings file and from the command line that are no UTF-8 reach the disk
// unchanged, list rows keep their bytes, a line over 64 KB is refused without
// being read whole, and the log's byte total counts a 5 GB file.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "cli_runner.h"

namespace qm::testing {
namespace {

using namespace std::string_literals;

class BytesTest : public CliCase {
  protected:
    // The six lines and the extension lines of a settings file.
    static std::string settingsText(const std::string& source, const std::string& target,
                                    const std::string& list) {
        return source + "\r\n" + target + "\r\n" + list + "\r\nlog=1\r\nsep=|\r\njok=*\r\n" +
               "1.txt\r\n0.bin\r\n";
    }
};

TEST_F(BytesTest, PathsThatAreNoUtf8ReachTheDiskUnchanged) {
    const struct {
        const char* name;
        std::string source, target, list, settings;  // names in the test's folder
        bool relativeSettings;                       // -if with the name alone
    } cases[] = {
        {"a Latin-1 byte", "src\xe9", "out\xff", "l\xe9.txt", "run\xe9.dat", false},
        {"stray continuations", "\x80src", "out\xbf", "\x80.txt", "\xbf.dat", false},
        {"a sequence cut short", "src\xe2\x82", "out\xc3", "l\xf0\x9f.txt", "r\xe2.dat", false},
        {"beside valid UTF-8", "donn\xc3\xa9\x65s\xff", "\xe2\x82\xac\x80", "l.txt", "run.dat",
         false},
        {"a settings file found in the data folder", "src", "out\xfe", "l.txt",
         "data/r\xfe\xff.dat", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tmp.path());
        std::filesystem::create_directories(tmp.path());
        writeFile(tmp / c.source + "/a.txt", "Jan en Piet");
        writeFile(tmp / c.source + "/sub\xe9/b.txt", "Piet");
        writeFile(tmp / c.list, kList);
        const std::string text = settingsText(tmp / c.source, tmp / c.target, tmp / c.list);
        writeFile(tmp / c.settings, text);
        const std::string named =
            c.relativeSettings ? c.settings.substr(c.settings.find('/') + 1) : tmp / c.settings;
        const CliRun r = shell("\"$QM_CLI\" -if " + quoted(named));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(tmp / c.target + "/a.txt"), "X en Y");
        EXPECT_EQ(treeBelow(tmp / c.target),
                  (std::vector<std::string>{"a.txt", "sub\xe9/", "sub\xe9/b.txt"}));
        // Nothing anywhere else: no "out?" beside the target.
        for (const std::string& e : treeBelow(tmp.path())) {
            const bool known = e.starts_with(c.source + "/") || e.starts_with(c.target + "/") ||
                               e.starts_with("data/") || e == c.source + "/" ||
                               e == c.target + "/" || e == "data/" || e == c.list ||
                               e == c.settings;
            EXPECT_TRUE(known) << "stray " << e;
        }
        // OK saved the same bytes to the data folder's Init.dat.
        EXPECT_TRUE(readFile(tmp / "data/Init.dat") == text);
        // The name from the command line, found in the data folder when it is there.
        EXPECT_NE(log().find("Initialisatie-bestand: " + (tmp / c.settings) + "\""),
                  std::string::npos)
            << log();
    }
}

TEST_F(BytesTest, ListRowsKeepTheirBytes) {
    // A name in Latin-1 and the same name in UTF-8 are different bytes.
    writeFile(tmp / "src/a.txt", "Jos\xe9 en Jos\xc3\xa9 en Jos\xff");
    writeFile(tmp / "src/utf8.txt", "Jos\xc3\xa9 en Jos");
    writeFile(tmp / "src/b.bin", "Jos\xe9");
    const std::string list = "Jos\xe9|A\r\nJos\xc3\xa9|B\xfe\r\nJos|C\x80||\r\n";
    writeFile(tmp / "list.txt", list);
    writeFile(tmp / "run.dat", settingsText(tmp / "src", tmp / "out", tmp / "list.txt"));
    const CliRun r = cli(tmp / "run.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    // A file valid in UTF-8 is matched byte for byte.
    EXPECT_EQ(readFile(tmp / "out/utf8.txt"), "B\xfe en C\x80");
    // One that is not is matched with the list in Windows-1252 and as it is:
    // a name kept in UTF-8 in it is found too, and rows that are no UTF-8
    // keep their bytes.
    EXPECT_EQ(readFile(tmp / "out/a.txt"), "A en B\xfe en C\x80\xff");
    EXPECT_EQ(readFile(tmp / "out/b.bin"), "Jos\xe9");
    EXPECT_EQ(readFile(tmp / "list.txt"), list);
}

// A file of one line of a gigabyte: refused after about 64 KB of it, with a
// message that quotes 200 bytes, and nothing made.
TEST_F(BytesTest, ALineOver64KBEndsTheStartWithoutBeingReadWhole) {
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "list.txt", kList);
    const std::string quoted200 = "\"" + std::string(200, 'x') + "\"...";
    const struct {
        const char* name;
        std::function<void()> setUp;  // writes run.dat and list.txt
        std::string message;
    } cases[] = {
        {"a settings line of 100,000 bytes",
         [&] {
             writeFile(tmp / "run.dat", std::string(100000, 'x') + "\r\n" +
                                            settingsText("", tmp / "out", tmp / "list.txt"));
         },
         "Initialisatiebestand kan niet worden gelezen: " + (tmp / "run.dat") +
             ": line 1 is longer than 65536 bytes: " + quoted200 + "\n"},
        {"a settings file of one line of a gigabyte",
         [&] {
             writeFile(tmp / "run.dat", "");
             ASSERT_EQ(::truncate((tmp / "run.dat").c_str(), off_t(1) << 30), 0);
         },
         "Initialisatiebestand kan niet worden gelezen: " + (tmp / "run.dat") +
             ": line 1 is longer than 65536 bytes: \"" + std::string(200, '\0') + "\"...\n"},
        {"a list line of 100,000 bytes",
         [&] {
             writeFile(tmp / "run.dat", settingsText(tmp / "src", tmp / "out", tmp / "list.txt"));
             writeFile(tmp / "list.txt", "Jan|X\r\n" + std::string(100000, 'x') + "|y\r\n");
         },
         "Substitutiebestand kan niet worden gelezen: " + (tmp / "list.txt") +
             ": line 2 is longer than 65536 bytes: " + quoted200 + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tmp / "data");
        c.setUp();
        const std::string list = readFile(tmp / "list.txt");
        const CliRun r = cli(tmp / "run.dat");
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err == c.message) << r.err.substr(0, 400);
        EXPECT_FALSE(exists(tmp / "out")) << "nothing is made for a run that can't start";
        EXPECT_FALSE(exists(tmp / "data/Init.dat")) << "the settings are not saved";
        // The log holds the same text as its one line.
        EXPECT_TRUE(log() == "\"" + log().substr(1, 8) + " " +
                                 c.message.substr(0, c.message.size() - 1) + "\"\r\n");
        EXPECT_TRUE(readFile(tmp / "list.txt") == list) << "the list is only read";
    }
}

// Bytes_Total of the window stops at its 32-bit limit; the log counts all of a
// file past 4 GiB. In place, a file that is not transformed is not touched, so
// a sparse file of 5 GB costs nothing.
TEST_F(BytesTest, TheLogsByteTotalCountsAFileOf5GB) {
    writeFile(tmp / "tree/a.txt", "Jan en Piet");
    writeFile(tmp / "tree/big.bin", "");
    constexpr off_t k5GB = off_t(5) << 30;
    if (::truncate((tmp / "tree/big.bin").c_str(), k5GB) != 0)
        GTEST_SKIP() << "no file of 5 GB here: " << std::strerror(errno);
    writeFile(tmp / "list.txt", kList);
    writeFile(tmp / "run.dat", settingsText(tmp / "tree", tmp / "tree", tmp / "list.txt"));
    const CliRun r = cli(tmp / "run.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(tmp / "tree/a.txt"), "X en Y");
    EXPECT_NE(log().find(" Totaal: " + std::to_string(k5GB + 11) + " bytes\"\r\n"),
              std::string::npos)
        << log();
}

}  // namespace
}  // namespace qm::testing
