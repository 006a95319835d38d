// Bad input as a user can give it, end to end through the headless front:
// settings files, replacement list files and command lines that are empty,
// cut short, oddly ended, too long, or hold NUL bytes or invalid UTF-8. Each
// has a defined outcome (an exit status and a message, or the reading rule),
// never a crash, and nothing is written outside the target.
#include "cli_runner.h"

namespace qm::testing {
namespace {

using namespace std::string_literals;

// Googletest builds a new fixture for each test, so every test starts from these two source files
// and this list. a.txt holds both words the list replaces; b.bin holds one of them, to show that a
// file can be copied with its text unchanged.
class BadInputTest : public CliCase {
  protected:
    BadInputTest() {
        writeFile(tmp / "src/a.txt", "Jan en Piet");
        writeFile(tmp / "src/b.bin", "Jan");
        writeFile(tmp / "list.txt", kList);
    }
    // The six lines of a good settings file, as its parts.
    std::string good() const {
        return tmp / "src" + "\r\n" + (tmp / "out") + "\r\n" + (tmp / "list.txt") +
               "\r\nlog=1\r\nsep=|\r\njok=*\r\n1.txt\r\n0.bin\r\n";
    }
};

struct SettingsCase {
    const char* name;
    // A function, not a text, because the good settings and the temporary folder are known only
    // when the test runs.
    std::function<std::string(const std::string& good, const std::string& tmp)> text;
    int status;
    std::string message;  // in stderr ("" for none to look for)
    std::string outA;     // out/a.txt afterwards; "-" for absent
};

TEST_F(BadInputTest, SettingsFiles) {
    // Takes the LF out of each CR LF. In "a\r\nb\r\n" the CR is at 1, so index 2 goes; the search
    // resumes at 2 and finds the next CR at 3, giving "a\rb\r".
    const auto crOnly = [](std::string t) {
        for (size_t p = t.find("\r\n"); p != std::string::npos; p = t.find("\r\n", p + 1))
            t.erase(p + 1, 1);
        return t;
    };
    // In this table status 2 goes with settings or a list that can't be read, 3 with a source or
    // target folder that can't be used, and 0 with a finished run. A finished run may still change
    // nothing: without extension lines a.txt keeps "Jan en Piet".
    const SettingsCase cases[] = {
        {"empty: no list named", [](auto&, auto&) { return ""s; }, 2,
         "Substitutiebestand kan niet worden gelezen: (no list named)", "-"},
        {"six lines only", [](auto& g, auto&) { return g.substr(0, g.find("1.txt")); }, 0, "",
         "Jan en Piet"},
        {"the source line only: no list named",
         [](auto& g, auto&) { return g.substr(0, g.find("\r\n") + 2); }, 2,
         "Substitutiebestand kan niet worden gelezen: (no list named)", "-"},
        {"no final line end", [](auto& g, auto&) { return g.substr(0, g.size() - 2); }, 0, "",
         "X en Y"},
        {"CR only", [&](auto& g, auto&) { return crOnly(g); }, 0, "", "X en Y"},
        {"LF only",
         [](auto& g, auto&) {
             std::string t = g;
             // After the erase, p is the index of the character that followed the CR, so the
             // search can go on from p itself.
             for (size_t p = t.find('\r'); p != std::string::npos; p = t.find('\r')) t.erase(p, 1);
             return t;
         },
         0, "", "X en Y"},
        {"a source line of 65,536 bytes, the longest",
         [](auto& g, auto&) { return std::string(65536, 'x') + g.substr(g.find("\r\n")); }, 3,
         "Source folder doesn't exist.", "-"},
        {"a source line of 100,000 bytes",
         [](auto& g, auto&) { return std::string(100000, 'x') + g.substr(g.find("\r\n")); }, 2,
         "run.dat: line 1 is longer than 65536 bytes: \"" + std::string(200, 'x') + "\"...\n", "-"},
        {"an extension line of 100,000 bytes",
         [](auto& g, auto&) { return g + "1" + std::string(100000, 'e') + "\r\n"; }, 2,
         "run.dat: line 9 is longer than 65536 bytes: \"1" + std::string(199, 'e') + "\"...\n",
         "-"},
        {"a NUL byte in the target",
         [](auto& g, auto& t) {
             // The s suffix keeps the bytes after the NUL, where a plain literal would end. A
             // program that cut the path there would make the folder "out", which this case
             // expects to be absent.
             return t + "/src\r\n" + t + "/out\0/elsewhere"s +
                    g.substr(g.find("\r\n" + t + "/list"));
         },
         3, "Can't create target folder.", "-"},
        {"a NUL byte in the source",
         [](auto& g, auto& t) { return t + "/src\0/x"s + g.substr(g.find("\r\n")); }, 3,
         "Source folder doesn't exist.", "-"},
        {"invalid UTF-8 in the source: used byte for byte",
         [](auto& g, auto& t) { return t + "/src\xff" + g.substr(g.find("\r\n")); }, 3,
         "/src\xff\nSource folder doesn't exist.", "-"},
        {"a source that does not exist",
         [](auto& g, auto& t) { return t + "/nothing" + g.substr(g.find("\r\n")); }, 3,
         "/nothing\nSource folder doesn't exist.", "-"},
        {"a list file that does not exist",
         [](auto& g, auto& t) {
             std::string text = g;
             // The 9 is the length of "/list.txt", so exactly the list's path is exchanged and the
             // lines around it stay good.
             text.replace(text.find(t + "/list.txt"), t.size() + 9, t + "/nolist.txt");
             return text;
         },
         2,
         "Substitutiebestand kan niet worden gelezen: " + (tmp / "nolist.txt") + ": No such file",
         "-"},
        {"a list that is a folder",
         [](auto& g, auto& t) {
             std::string text = g;
             text.replace(text.find(t + "/list.txt"), t.size() + 9, t + "/src");
             return text;
         },
         2, "Substitutiebestand kan niet worden gelezen: " + (tmp / "src") + ": not a plain file",
         "-"},
        {"odd log, separator and wildcard lines",
         [](auto& g, auto&) {
             std::string t = g;
             // The 19 characters are three values of 5 and the two line ends between them. The
             // expected "X en Y" shows that the list is still split at "|" when the separator line
             // is empty.
             t.replace(t.find("log=1\r\nsep=|\r\njok=*"), 19, "log=x\r\nsep=\r\njok=\x80");
             return t;
         },
         0, "", "X en Y"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders go before each case, so a target left by an earlier run can't pass for this
        // one's, nor its absence be missed.
        std::filesystem::remove_all(tmp / "out");
        std::filesystem::remove_all(tmp / "data");
        writeFile(tmp / "run.dat", c.text(good(), tmp.path()));
        const CliRun r = cli(tmp / "run.dat");
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        if (c.outA == "-") {
            EXPECT_FALSE(exists(tmp / "out")) << "nothing is made for a run that can't start";
        } else {
            EXPECT_EQ(readFile(tmp / "out/a.txt"), c.outA);
            // The list replaces "Jan", but not in a .bin file, so the copy must equal the source.
            EXPECT_EQ(readFile(tmp / "out/b.bin"), "Jan");
        }
        // Nothing outside the target, the data folder and the test's own files.
        EXPECT_EQ(treeBelow(tmp / "src"), (std::vector<std::string>{"a.txt", "b.bin"}));
        for (const std::string& e : treeBelow(tmp.path()))
            EXPECT_TRUE(e.starts_with("src/") || e.starts_with("out") || e.starts_with("data") ||
                        e == "list.txt" || e == "run.dat")
                << "stray " << e;
    }
}

TEST_F(BadInputTest, ListFiles) {
    const std::string list = tmp / "list.txt";
    // The message names the list by its full path, so it can be put together only after the
    // fixture has made the folder.
    const std::string noRows = "The replacement list " + list + " holds no rows: nothing was made";
    // The last three members have defaults, so a row that uses the bar and is expected to succeed
    // gives only its name, list and result.
    const struct {
        const char* name;
        std::string list;
        // An empty left text replaces nothing, so "|Jan" leaves "Jan" standing; an empty right
        // text deletes, so "Jan|" followed by Piet to Y gives " en Y".
        std::string outA;  // out/a.txt from "Jan en Piet"; "-": nothing is made
        // Its length decides how much the final row loses: in "Piet->Y->->" the right text "Y->->"
        // drops twice 2 characters and leaves "Y".
        const char* separator = "|";
        int status = 0;
        std::string message = "";  // in stderr
    } cases[] = {
        {"empty", "", "-", "|", 2, noRows},
        {"no final line end", "Jan|X", "X en Piet"},
        {"CR only", "Jan|X\rPiet|Y||\r", "X en Y"},
        {"a separator at the start", "|Jan\r\nPiet|Y||\r\n", "Jan en Y"},
        {"a separator at the end", "Jan|\r\nPiet|Y||\r\n", " en Y"},
        {"separators only", "|\r\n||\r\n", "-", "|", 2, noRows},
        {"the end of the list first", "|||\r\nJan|X\r\n", "-", "|", 2, noRows},
        {"a NUL byte in the right text", "Jan|X\0Z\r\n"s, "X\0Z en Piet"s},
        {"a NUL byte in the left text", "J\0n|X\r\nPiet|Y\r\n"s, "Jan en Y"},
        {"invalid UTF-8: kept byte for byte", "Jan|\xff\xfe\r\n", "\xff\xfe en Piet"},
        {"a right text of 65,000 bytes", "Jan|" + std::string(65000, 'y') + "\r\n",
         std::string(65000, 'y') + " en Piet"},
        {"a left text of 65,000 bytes", std::string(65000, 'J') + "|X\r\nPiet|Y\r\n", "Jan en Y"},
        {"an empty separator: the bar", "Jan|X\r\n", "X en Piet", ""},
        {"a separator of two characters", "Jan->X\r\nPiet->Y->->\r\n", "X en Y", "->"},
        {"a byte-order mark: no part of the first row", "\xEF\xBB\xBFJan|X\r\n", "X en Piet"},
        {"a line without the separator: skipped and told", "Jan X\r\n\r\nPiet|Y\r\n", "Jan en Y",
         "|", 0, "line 1 of " + list + " holds no separator: skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tmp / "out");
        writeFile(tmp / "list.txt", c.list);
        std::string text = good();
        // Exchanges the 5 characters of "sep=|" for this case's separator; an empty one leaves a
        // bare "sep=" line.
        text.replace(text.find("sep=|"), 5, "sep="s + c.separator);
        writeFile(tmp / "run.dat", text);
        const CliRun r = cli(tmp / "run.dat");
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        if (c.outA == "-") {
            EXPECT_FALSE(exists(tmp / "out")) << "nothing is made with a list of no rows";
        } else {
            EXPECT_EQ(readFile(tmp / "out/a.txt"), c.outA);
        }
        EXPECT_EQ(readFile(tmp / "list.txt"), c.list) << "the list file is only read";
    }
}

TEST_F(BadInputTest, CommandLines) {
    // The settings are good, so a refusal can come only from the command line itself.
    writeFile(tmp / "run.dat", good());
    // A folder with a settings file's name: it exists, so it must fail on reading and not as a
    // missing file.
    std::filesystem::create_directories(tmp / "folder.dat");
    const struct {
        const char* args;
        int status;
        const char* message;  // in stderr
    } cases[] = {
        {"-if", 2, "-if needs the name of a settings file"},
        {"-dy", 2, "-dy needs a whole number of milliseconds from -32768 to 32767, not ''"},
        {"-if run.dat -dy", 2, "-dy needs a whole number"},
        {"-if run.dat -dy 32768", 2, "not '32768'"},
        {"-if run.dat -dy 1e3", 2, "not '1e3'"},
        {"-if run.dat -dy -5", 2, "-dy needs a whole number"},  // " -" starts a new piece
        {"-iffy", 2, "a blank must follow -if"},
        {"-if run.dat -dy500", 2, "a blank must follow -dy"},
        {"-if nothing.dat", 2, "Initialisatiebestand bestaat niet: nothing.dat"},
        {"-if folder.dat", 2,
         "Initialisatiebestand kan niet worden gelezen: folder.dat: Is a directory\n"},
        {"--jobs", 2, "--jobs needs a number"},
        {"--jobs 0 -if run.dat", 2, "--jobs needs a whole number from 1 to 1024, not '0'"},
        {"--jobs=x -if run.dat", 2, "not 'x'"},
        {"--bogus -if run.dat", 2, "unknown option '--bogus'"},
        {"-x -if run.dat -zz", 0, ""},  // the program's other switches are ignored
        {"-if run.dat -dy 0", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Without this, the target of one successful row would hide that the next had made
        // nothing.
        std::filesystem::remove_all(tmp / "out");
        // The arguments go through the shell as one typed line, which splits them at blanks; the
        // quotes keep the program's own path whole. The file names are relative, so the command
        // has to run in the test's folder.
        const CliRun r = shell(std::string("\"$QM_CLI\" ") + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // An empty message is found at position 0 of any text, so the rows that expect none pass
        // without a test of their own.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Checks both ways: a refused command line makes no target, and an accepted one must make
        // it.
        EXPECT_EQ(exists(tmp / "out"), c.status == 0);
    }
}

}  // namespace
}  // namespace qm::testing
