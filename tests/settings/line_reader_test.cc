// The lines of the program's text files, read in bounded pieces: every line
// end, lines across the pieces, the 64 KB limit and its message, and how much
// of an endless line is read before it is refused.
#include "settings/line_reader.h"

#include <errno.h>

#include <gmock/gmock.h>
#include <algorithm>

#include "support/memory_disk.h"

namespace qm::testing {
namespace {

using namespace std::string_literals;

// The lines of a file, or the error's text after them.
std::vector<std::string> linesOf(Disk& disk, const std::string& path) {
    // A file that cannot be opened gives a single entry beginning with "open: ", which keeps it
    // apart from an error met while reading.
    auto reader = LineReader::open(disk, path);
    if (!reader) return {"open: " + reader.error().what};
    std::vector<std::string> out;
    for (std::string line;;) {
        // There are three outcomes: an error, false at the end of the file, or true with a line.
        // The error is tested first because the flag exists only on success. The same string
        // serves every call, so next() has to replace its content, not add to it.
        const Result<bool> more = reader->next(line);
        if (!more) {
            out.push_back("error: " + more.error().what);
            break;
        }
        if (!*more) break;
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> linesOf(const std::string& text) {
    MemoryDisk disk;
    disk.addFile("/f.txt", text);
    return linesOf(disk, "/f.txt");
}

constexpr size_t kMax = kMaxLineBytes;

TEST(LineReader, EveryLineEnd) {
    // In "mixed", CR ends "a", LF ends "b", CR LF together end an empty line, and of the two CRs
    // after "c" the second ends another empty line. An end at the very end of the file starts no
    // further line. The s suffix keeps the NUL byte inside the text.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty file", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\rb\n\r\nc\r\rd", {"a", "b", "", "c", "", "d"}},
        {"no end at the end", "a\r\nb", {"a", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"only line ends", "\r\n\n\r", {"", "", ""}},
        {"bytes kept", "Jos\xe9\r\n\0\xff\x80\r\n"s, {"Jos\xe9", "\0\xff\x80"s}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.text), c.lines) << c.name;
}

// The file is read 64 KB at a time: a CR LF, a line and the limit may fall on
// either side of a piece's edge.
TEST(LineReader, LinesAcrossThePieces) {
    // 65535 letters and the CR fill 65536 bytes, so the LF opens the second piece. It must still
    // count as part of that CR, or an empty line would appear before "b".
    const std::string a(kMax - 1, 'a');  // with its CR, the first piece exactly
    EXPECT_EQ(linesOf(a + "\r\nb\r\n"), (std::vector<std::string>{a, "b"}));
    // Here the second piece opens with another CR, which ends a line of its own; only an LF may be
    // absorbed after a CR.
    EXPECT_EQ(linesOf(a + "\r\r\nb"), (std::vector<std::string>{a, "", "b"}));
    const std::string half(kMax / 2, 'h');
    // The long line starts at offset 32769 and ends in the second piece, so it has to be joined
    // across the edge while being exactly as long as the limit allows.
    EXPECT_EQ(linesOf(half + "\n" + std::string(kMax, 'x') + "\n" + half),
              (std::vector<std::string>{half, std::string(kMax, 'x'), half}));
}

TEST(LineReader, TheLimitIs64KBALine) {
    const std::string quoted = "\"" + std::string(kQuotedLineBytes, 'x') + "\"...";
    // The limit counts a line without its end: 65536 bytes followed by CR LF pass, and 65537 fail.
    // Empty lines count towards the number in the message, and the refusal is the last entry, so
    // the "z" after the third line is not returned.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"just below", std::string(kMax - 1, 'x') + "\r\n", {std::string(kMax - 1, 'x')}},
        {"at the limit", std::string(kMax, 'x') + "\r\n", {std::string(kMax, 'x')}},
        {"at the limit, last line without its end",
         std::string(kMax, 'x'),
         {std::string(kMax, 'x')}},
        {"above",
         std::string(kMax + 1, 'x') + "\r\n",
         {"error: line 1 is longer than 65536 bytes: " + quoted}},
        {"above, as the third line",
         "a\r\n\r\n" + std::string(kMax + 1, 'x') + "\r\nz\r\n",
         {"a", "", "error: line 3 is longer than 65536 bytes: " + quoted}},
        {"far above, after a good long line",
         std::string(kMax, 'y') + "\n" + std::string(5 * kMax, 'x'),
         {std::string(kMax, 'y'), "error: line 2 is longer than 65536 bytes: " + quoted}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.text), c.lines) << c.name;
}

// At most 200 bytes are quoted, and never half a character.
TEST(LineReader, TheRefusalQuotesTheLinesStart) {
    const std::string x199(199, 'x');
    // With 199 bytes before it, the two-byte character would take bytes 200 and 201, so the quote
    // stops at 199. With 198 before it, the character ends at byte 200 and stays whole. The byte
    // \xff starts no UTF-8 character, so there is nothing to keep together and the cut stays at
    // 200.
    const struct {
        const char* name;
        std::string start;
        std::string quoted;
    } cases[] = {
        {"ASCII", std::string(300, 'a'), std::string(200, 'a')},
        {"a character across byte 200", x199 + "\xc3\xa9", x199},
        {"a character ending at byte 200", std::string(198, 'x') + "\xc3\xa9",
         std::string(198, 'x') + "\xc3\xa9"},
        {"bytes that are no UTF-8", x199 + "\xff\xfe", x199 + "\xff"},
        {"a NUL byte", "a\0b"s + std::string(300, 'c'), "a\0b"s + std::string(197, 'c')},
    };
    for (const auto& c : cases) {
        // The added bytes push every case over the limit whatever the length of its start, and
        // each start is at least 200 bytes long, so no "z" reaches the quote.
        const std::string text = c.start + std::string(kMax, 'z') + "\r\n";
        EXPECT_EQ(linesOf(text),
                  (std::vector<std::string>{"error: line 1 is longer than 65536 bytes: \"" +
                                            c.quoted + "\"..."}))
            << c.name;
    }
    // Calls the message builder directly: the first argument replaces the word "line", and a short
    // start is quoted in full. An ordinary read error must not be taken for a refusal.
    const IoError e = lineTooLong("row", 7, "abc");
    EXPECT_EQ(e.what, "row 7 is longer than 65536 bytes: \"abc\"...");
    EXPECT_TRUE(isLineTooLong(e));
    EXPECT_FALSE(isLineTooLong(ioErrorFromErrno(EIO)));
}

// A file of one endless line: how much of it is read before the refusal.
class EndlessLineDisk : public MemoryDisk {
  public:
    // Total bytes handed out by the endless file; it is kept on the disk so that the test can read
    // it while the reader holds the file.
    uint64_t served = 0;
    Result<std::unique_ptr<InputFile>> openRead(const std::string& path) override {
        if (path != "/endless") return MemoryDisk::openRead(path);
        struct Endless : InputFile {
            uint64_t* served;
            Result<size_t> read(void* buf, size_t n) override {
                // Fills the whole buffer and reports it full, so the reader meets neither a line
                // end nor the end of the file and can stop only at its limit.
                std::fill_n(static_cast<char*>(buf), n, 'x');
                *served += n;
                return n;
            }
        };
        auto in = std::make_unique<Endless>();
        // The file writes through this pointer into the disk, so the disk must outlive any reader
        // opened on it.
        in->served = &served;
        return std::unique_ptr<InputFile>(std::move(in));
    }
};

TEST(LineReader, AnEndlessLineIsRefusedAfterAboutTheLimit) {
    EndlessLineDisk disk;
    auto reader = LineReader::open(disk, "/endless");
    ASSERT_TRUE(reader);
    std::string line;
    const Result<bool> first = reader->next(line);
    ASSERT_FALSE(first);
    EXPECT_TRUE(isLineTooLong(first.error()));
    // The first 65536 bytes alone are still a permitted line, so more must be read before
    // refusing. Twice the limit leaves room for that second piece, and the capacity check holds
    // the caller's string to the same bound.
    EXPECT_LE(disk.served, 2 * kMax);
    EXPECT_LE(line.capacity(), 2 * kMax);
    // No more lines after an error, and nothing more is read.
    const uint64_t served = disk.served;
    EXPECT_FALSE(reader->next(line));
    EXPECT_EQ(disk.served, served);
}

// A read that fails half-way through the file.
class FailingReadDisk : public MemoryDisk {
  public:
    Result<std::unique_ptr<InputFile>> openRead(const std::string& path) override {
        struct FailsSecond : InputFile {
            int reads = 0;
            Result<size_t> read(void* buf, size_t n) override {
                // The first read delivers one complete line and the start of another; each later
                // read fails.
                if (++reads > 1) return ioErrorFromErrno(EIO);
                const std::string text = "a\r\nb";
                std::copy_n(text.data(), std::min(n, text.size()), static_cast<char*>(buf));
                return text.size();
            }
        };
        // Opening through the base class first keeps its error for a missing file. The content
        // stored there is not used, so the test can add the file empty.
        if (Result<std::unique_ptr<InputFile>> in = MemoryDisk::openRead(path); !in) return in;
        return std::unique_ptr<InputFile>(std::make_unique<FailsSecond>());
    }
};

TEST(LineReader, AFailedReadEndsTheLines) {
    FailingReadDisk disk;
    disk.addFile("/f.txt", "");
    // The "b" had no line end when the read failed, so it is dropped and not returned as a last
    // line; "a" was complete and is kept.
    EXPECT_EQ(linesOf(disk, "/f.txt"),
              (std::vector<std::string>{"a", "error: Input/output error"}));
    EXPECT_EQ(linesOf(disk, "/missing.txt"),
              (std::vector<std::string>{"open: No such file or directory"}));
}

}  // namespace
}  // namespace qm::testing
