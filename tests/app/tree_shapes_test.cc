// The headless front on real trees of awkward shapes: the target inside the
// source, reached through a link or equal to it; names a temporary file could
// have; FIFOs, link loops and the longest names; odd bytes in names; and size:
// many files, deep nesting, paths longer than the system's limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>

#include "cli_runner.h"

namespace qm::testing {
namespace {

using Tree = std::vector<std::string>;

// The tests share one convention: "Jan" becomes "X" and "Piet" becomes "Y" in a file whose key is
// marked, while other files are copied byte for byte. The expected strings below rest on that.
class TreeShapesTest : public CliCase {
  protected:
    // A small tree: top-level files, a nested folder, a copied file.
    void smallTree(const std::string& root) {
        writeFile(root + "/a.txt", "Jan");
        writeFile(root + "/p/q/c.txt", "Piet");
        // Holds a replaceable word on purpose: if a .bin file were transformed instead of copied,
        // its bytes would show it.
        writeFile(root + "/p/x.bin", "Jan raw");
    }
};

// A walk that entered its own output would find the copies it had just made and nest them ever
// deeper, so the target is tried both directly below the source and three levels down.
TEST_F(TreeShapesTest, ATargetInsideTheSourceIsNeverWalkedAtAnyDepth) {
    const struct {
        const char* target;  // below src
        Tree tree;           // of the target afterwards
    } cases[] = {
        {"out", {"a.txt", "out/", "p/", "p/q/", "p/q/c.txt", "p/x.bin"}},
        {"p/q/out", {"a.txt", "p/", "p/q/", "p/q/c.txt", "p/q/out/", "p/x.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Both cases use the same source path. Without this the second would find the first one's
        // out folder and mirror it as ordinary input.
        std::filesystem::remove_all(tmp / "src");
        smallTree(tmp / "src");
        // The slash operator binds tighter than the plus, so this is (tmp / "src") followed by "/"
        // and the case's target.
        const std::string target = tmp / "src" + "/" + c.target;
        const CliRun r = cli(settings("run.dat", tmp / "src", target));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(treeBelow(target), c.tree);
        EXPECT_EQ(readFile(target + "/p/q/c.txt"), "Y");
        // The target's own mirror is the only trace of it, and empty.
        EXPECT_EQ(treeBelow(target + "/" + c.target), Tree{});
        // The target lies in the source, yet the source's own files must keep their bytes.
        EXPECT_EQ(readFile(tmp / "src/a.txt"), "Jan");
    }
}

// The text of alias/out does not start with the path of src, so comparing path strings would not
// reveal that the target is inside the source.
TEST_F(TreeShapesTest, ATargetNamedThroughALinkIntoTheSourceIsStillNeverWalked) {
    smallTree(tmp / "src");
    std::filesystem::create_directory_symlink(tmp / "src", tmp / "alias");
    const CliRun r = cli(settings("run.dat", tmp / "src", tmp / "alias/out"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Looked up by the real path, which shows that the output went through the link into src.
    EXPECT_EQ(treeBelow(tmp / "src/out"),
              (Tree{"a.txt", "out/", "p/", "p/q/", "p/q/c.txt", "p/x.bin"}));
    EXPECT_EQ(treeBelow(tmp / "src/out/out"), Tree{});
}

TEST_F(TreeShapesTest, ATargetThatIsALinkToAFolderFillsThatFolder) {
    smallTree(tmp / "src");
    std::filesystem::create_directories(tmp / "real");
    std::filesystem::create_directory_symlink(tmp / "real", tmp / "link");
    const CliRun r = cli(settings("run.dat", tmp / "src", tmp / "link"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The link itself must survive: replacing it with a new folder of that name would leave real
    // empty.
    EXPECT_TRUE(std::filesystem::is_symlink(tmp / "link"));
    EXPECT_EQ(treeBelow(tmp / "real"), (Tree{"a.txt", "p/", "p/q/", "p/q/c.txt", "p/x.bin"}));
    EXPECT_EQ(readFile(tmp / "real/a.txt"), "X");
}

TEST_F(TreeShapesTest, ATargetEqualToTheSourceIsTransformedInPlace) {
    smallTree(tmp / "src");
    struct stat before;
    // Taken before the run and asserted, because the comparisons at the end mean nothing if this
    // structure was not filled.
    ASSERT_EQ(::stat((tmp / "src/p/x.bin").c_str(), &before), 0);
    const CliRun r = cli(settings("run.dat", tmp / "src", tmp / "src"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The list is exact, so a temporary file left beside the originals would fail here too.
    EXPECT_EQ(treeBelow(tmp / "src"), (Tree{"a.txt", "p/", "p/q/", "p/q/c.txt", "p/x.bin"}));
    EXPECT_EQ(readFile(tmp / "src/a.txt"), "X");
    EXPECT_EQ(readFile(tmp / "src/p/q/c.txt"), "Y");
    // A file that is not transformed is not even rewritten.
    struct stat after;
    ASSERT_EQ(::stat((tmp / "src/p/x.bin").c_str(), &after), 0);
    // The two checks complement each other: a new file renamed over the old one has another inode,
    // and a write into the old one keeps the inode but changes its modification time.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readFile(tmp / "src/p/x.bin"), "Jan raw");
}

// Names of the form the run gives its temporary files are the user's files
// like any other: transformed or copied, and never deleted, in the source or
// already in the target.
TEST_F(TreeShapesTest, FilesNamedLikeTemporaryFilesAreOrdinaryFiles) {
    // In place, source and target are one folder, so a cleanup in either would hit the user's
    // files; with a separate target, files that were there before are at risk as well.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "into a target");
        // Both rounds use the same paths, and what the first leaves would upset the exact lists of
        // the second.
        std::filesystem::remove_all(tmp / "src");
        std::filesystem::remove_all(tmp / "out");
        writeFile(tmp / "src/.qmabcdefghi", "Jan");  // transformed: its key is marked
        writeFile(tmp / "src/.qm012345678", "Jan");  // copied
        writeFile(tmp / "src/sub/.qm00000000v", "Piet");
        const std::string target = inPlace ? tmp / "src" : tmp / "out";
        if (!inPlace) {
            // These two have no counterpart in the source, so the run has no reason to touch them.
            // If one is missing afterwards, it was taken for a leftover temporary file.
            writeFile(tmp / "out/.qm000000000", "theirs");
            writeFile(tmp / "out/sub/.qmvvvvvvvvv", "theirs too");
        }
        // The last argument marks keys. The name .qmabcdefghi begins with its only dot, so the
        // whole name acts as its extension; the other dotted names are not listed and are
        // therefore copied.
        const CliRun r = cli(settings("run.dat", tmp / "src", target, {"1.qmabcdefghi", "1.txt"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(target + "/.qmabcdefghi"), "X");
        EXPECT_EQ(readFile(target + "/.qm012345678"), "Jan");
        EXPECT_EQ(readFile(target + "/sub/.qm00000000v"), "Piet");
        if (inPlace) {
            EXPECT_EQ(treeBelow(target),
                      (Tree{".qm012345678", ".qmabcdefghi", "sub/", "sub/.qm00000000v"}));
        } else {
            EXPECT_EQ(readFile(tmp / "out/.qm000000000"), "theirs");
            EXPECT_EQ(readFile(tmp / "out/sub/.qmvvvvvvvvv"), "theirs too");
            EXPECT_EQ(treeBelow(target), (Tree{".qm000000000", ".qm012345678", ".qmabcdefghi",
                                               "sub/", "sub/.qm00000000v", "sub/.qmvvvvvvvvv"}));
            EXPECT_EQ(readFile(tmp / "src/.qmabcdefghi"), "Jan");
        }
    }
}

TEST_F(TreeShapesTest, FifosLinkLoopsAndTheLongestNamesAreHandled) {
    // A name this long leaves no room for a suffix, so a temporary name made by appending to it
    // could not be created.
    const std::string longName = std::string(251, 'n') + ".txt";  // 255 bytes
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "src" + "/" + longName, "Piet");
    writeFile(tmp / "outside/secret.txt", "Jan");
    ASSERT_EQ(::mkfifo((tmp / "src/fifo").c_str(), 0644), 0);
    // Each link names the other, so resolving either one fails. Creating them works because a
    // symbolic link's target need not exist.
    std::filesystem::create_symlink("loop2", tmp / "src/loop1");
    std::filesystem::create_symlink("loop1", tmp / "src/loop2");
    // The file behind this link and the folder behind the next one lie outside the source. Their
    // contents must not reach the target.
    std::filesystem::create_symlink(tmp / "outside/secret.txt", tmp / "src/secret.txt");
    std::filesystem::create_directory_symlink(tmp / "outside", tmp / "src/outside");
    writeFile(tmp / "src/sub" + "/" + longName, "Jan");
    // The link is resolved from src/sub, so it points at its own folder; following it would give
    // sub/up/up and so on without end.
    std::filesystem::create_symlink("../sub", tmp / "src/sub/up");

    // A FIFO that was opened would wait for a writer for ever: bounded here.
    const CliRun r = cli(settings("run.dat", tmp / "src", tmp / "out"), "timeout 120");
    EXPECT_EQ(r.status, 0) << r.err;
    // None of the six special entries may appear in the target, neither as a link nor as a copy of
    // what it points to.
    EXPECT_EQ(treeBelow(tmp / "out"), (Tree{"a.txt", longName, "sub/", "sub/" + longName}));
    EXPECT_EQ(readFile(tmp / "out" + "/" + longName), "Y");
    EXPECT_EQ(readFile(tmp / "out/sub" + "/" + longName), "X");
    const std::string text = log();
    // The closing quote in the search makes the whole path match, so "outside" is not satisfied by
    // an entry for something below that folder.
    for (const char* skipped : {"fifo", "loop1", "loop2", "secret.txt", "outside", "sub/up"})
        EXPECT_NE(text.find("SKIP " + (tmp / "src") + "/" + skipped + "\""), std::string::npos)
            << skipped;
    EXPECT_NE(r.out.find("Skipped: 6"), std::string::npos) << r.out;
}

TEST_F(TreeShapesTest, NamesWithBlanksDashesAndAnyBytesArriveByteForByte) {
    const std::vector<std::string> names = {
        "a b.txt",       " lead.txt",    "trail .txt",        "-dash.txt",         "-if",
        "--help.txt",    "-dy 5.txt",    "\xff\xfe.txt",      "caf\xc3\xa9.txt",   "new\nline.txt",
        "tab\there.txt", "quote'\".txt", "- sub dir/x y.txt", "\xe9t\xe9/\x80.bin"};
    const std::string source = tmp / "-my src";
    // Each file holds its own name, so two files that swapped places would be noticed.
    for (const auto& n : names) writeFile(source + "/" + n, "Jan " + n);
    const std::string run = settings("my run.dat", source, tmp / "out put");
    // The settings file is named relative to the current folder, blank and all.
    const CliRun r = shell("\"$QM_CLI\" -if 'my run.dat'");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& n : names) {
        // Works out the expected outcome from the name: it must end in .txt and have its first dot
        // there. For "a b.txt" the dot is at 3 and 7 - 4 = 3, so it is transformed; "-if" is too
        // short and is copied.
        const bool marked = n.size() > 4 && n.ends_with(".txt") && n.find('.') == n.size() - 4;
        EXPECT_EQ(readFile(tmp / "out put/" + n), marked ? "X " + n : "Jan " + n) << n;
    }
    // The names above were looked up one by one; equal counts rule out extra entries, such as a
    // misspelt second copy.
    EXPECT_EQ(treeBelow(tmp / "out put").size(), treeBelow(source).size());
}

TEST_F(TreeShapesTest, TwentyThousandFilesAllArrive) {
    constexpr int kFolders = 100, kFiles = 200;
    for (int d = 0; d < kFolders; ++d) {
        const std::string folder = tmp / "src/d" + std::to_string(d);
        std::filesystem::create_directories(folder);
        for (int f = 0; f < kFiles; ++f) {
            // Odd numbers give .txt and even ones .bin, so each folder has 100 files to transform
            // and 100 to copy.
            const std::string name = "f" + std::to_string(f) + (f % 2 ? ".txt" : ".bin");
            // The stream is a temporary and closes at the end of the statement, so descriptors do
            // not pile up.
            std::ofstream(folder + "/" + name, std::ios::binary) << "Jan " << d << " " << f;
        }
    }
    const CliRun r = cli(settings("run.dat", tmp / "src", tmp / "out"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Compares only the text before the Hits line. The 10,000 skipped are the .bin files, which
    // are counted as skipped although they are copied.
    EXPECT_EQ(r.out.substr(0, r.out.find("\nHits")), "Scanned: 10000\nSkipped: 10000") << r.out;
    // Each folder counts as an entry besides its 200 files: 100 * 201 = 20,100.
    EXPECT_EQ(treeBelow(tmp / "out").size(), size_t(kFolders * (kFiles + 1)));
    EXPECT_EQ(readFile(tmp / "out/d99/f199.txt"), "X 99 199");
    EXPECT_EQ(readFile(tmp / "out/d0/f0.bin"), "Jan 0 0");
    EXPECT_EQ(tempFilesBelow(tmp / "out"), Tree{});
}

TEST_F(TreeShapesTest, AFolderThreeHundredLevelsDeepIsWalkedToTheBottom) {
    std::string rel;
    for (int level = 0; level < 300; ++level) {
        // Grows by two bytes a level to 600 in all, so this test is about depth and stays far
        // below the path limit.
        rel += "/d";
        writeFile(tmp / "src" + rel + "/f.txt", "Jan " + std::to_string(level));
    }
    const CliRun r = cli(settings("run.dat", tmp / "src", tmp / "out"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(tmp / "out" + rel + "/f.txt"), "X 299");
    // One folder and one file for each of the 300 levels.
    EXPECT_EQ(treeBelow(tmp / "out").size(), 600u);
}

// Makes a chain of folders below root through descriptors, so that no call
// needs the whole path; each folder holds f.txt. Returns the names in order.
std::vector<std::string> makeLongChain(const std::string& root, size_t nameLength, int levels) {
    std::vector<std::string> names;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        // The leading number keeps the names distinct and in order; with a nameLength of 200 a
        // name has 201 or 202 bytes, below the limit for a single name.
        std::string name = std::to_string(i) + std::string(nameLength, 'L');
        if (::mkdirat(fd, name.c_str(), 0755) != 0) break;
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        // Only the current folder stays open, so the number of levels is not bound by the
        // descriptor limit.
        fd = next;
        if (fd < 0) break;
        const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (file < 0) break;
        const std::string bytes = "Jan " + std::to_string(i);
        if (::write(file, bytes.data(), bytes.size()) != ssize_t(bytes.size())) break;
        ::close(file);
        // Reached only after f.txt was written in full, so the size of the result is the number of
        // complete levels, and a caller can detect a chain that broke off.
        names.push_back(std::move(name));
    }
    if (fd >= 0) ::close(fd);
    return names;
}

// The bytes of root/names[0]/.../names[depth-1]/f.txt, read through descriptors;
// nullopt when it is not there.
std::optional<std::string> readBelow(const std::string& root, const std::vector<std::string>& names,
                                     size_t depth) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    // Needs depth to be at most names.size(). A folder that cannot be opened ends the loop with a
    // negative descriptor, which becomes nullopt below.
    for (size_t i = 0; i < depth && fd >= 0; ++i) {
        const int next = ::openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) return std::nullopt;
    const int file = ::openat(fd, "f.txt", O_RDONLY);
    ::close(fd);
    if (file < 0) return std::nullopt;
    std::string out;
    char buf[256];
    // Reads until the end of the file, so an empty file gives an empty string, distinct from
    // nullopt.
    for (ssize_t n; (n = ::read(file, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(file);
    return out;
}

TEST_F(TreeShapesTest, PathsLongerThanTheSystemsLimitAreReportedFileByFileOrFolderByFolder) {
    // The chain helper opens its root but does not create it.
    std::filesystem::create_directories(tmp / "src");
    const std::vector<std::string> names = makeLongChain(tmp / "src", 200, 24);  // ~4,900 bytes
    ASSERT_EQ(names.size(), 24u);
    const CliRun r = cli(settings("run.dat", tmp / "src", tmp / "out"));
    // Both statuses are accepted here; what matters is that no file is lost silently, which the
    // loop below checks.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.err;

    // Each file arrived whole, or the log reports it or a folder above it.
    std::vector<std::string> reported;
    const std::string text = log();
    // Takes the path between "ERROR " and the next ": ". In "ERROR /t/a: x" the colon is at 10, so
    // 10 - 0 - 6 = 4 bytes are taken from position 6: "/t/a".
    for (size_t p = text.find("ERROR "); p != std::string::npos; p = text.find("ERROR ", p + 1))
        reported.push_back(text.substr(p + 6, text.find(": ", p) - p - 6));
    std::string src = tmp / "src", out = tmp / "out";
    int arrived = 0;
    for (size_t depth = 1; depth <= names.size(); ++depth) {
        src += "/" + names[depth - 1];
        out += "/" + names[depth - 1];
        // Read through descriptors because the whole path may exceed the limit, and a plain open
        // would then make an arrived file look missing.
        const auto got = readBelow(tmp / "out", names, depth);
        if (got) {
            // Depth counts from 1 but the folders' numbers from 0, so depth 1 holds "Jan 0" and
            // must arrive as "X 0".
            EXPECT_EQ(*got, "X " + std::to_string(depth - 1));
            ++arrived;
            continue;
        }
        // A prefix is enough, since a report on a folder accounts for everything below it. Source
        // and target paths both count, as either side can be the one that fails.
        const bool covered = std::any_of(reported.begin(), reported.end(), [&](const auto& p) {
            return (src + "/f.txt").starts_with(p) || (out + "/f.txt").starts_with(p);
        });
        EXPECT_TRUE(covered) << "level " << depth << " neither arrived nor was reported";
    }
    // Without this a run that reported everything and copied nothing would pass. At some 203 bytes
    // a level, about 20 levels fit in 4,096 bytes, less the temporary folder's own path.
    EXPECT_GT(arrived, 10);  // those within the limit arrive
    // Cleared here: the folder is too deep for a removal by whole paths.
    EXPECT_EQ(std::system(("rm -rf " + quoted(tmp / "src") + " " + quoted(tmp / "out")).c_str()),
              0);
}

}  // namespace
}  // namespace qm::testing
