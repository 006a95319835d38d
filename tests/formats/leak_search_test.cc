/*
 * Runs whole searches and compares their findings, which come sorted by offset and then by row.
 * Rows become needles, the needles build a LeakSearcher, and the text passes through it in blocks,
 * either by checkLeaks or by a LeakScan that is fed and then finished. Many tests repeat one
 * search with several block sizes, because where a block ends must not change the result. A
 * searcher can serve several scans, also at the same time, while position and findings belong to
 * the scan.
 */
#include "formats/leak_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <thread>

#include "platform/memory_streams.h"

namespace qm {
namespace {

using namespace std::string_literals;
using F = LeakForm;

}  // namespace

// The unnamed namespace is closed before this and opened again after it, because GoogleTest looks
// for PrintTo in the namespace of LeakFinding itself.
void PrintTo(const LeakFinding& f, std::ostream* os) {
    *os << "{" << f.offset << ", row " << f.row << ", " << leakFormName(f.form) << "}";
}

namespace {

LeakRow row(std::string left) {
    return LeakRow{std::move(left), false, 0};
}
LeakRow wild(std::string left) {
    return LeakRow{std::move(left), true, '*'};
}

std::string utf16le(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}
std::string utf16be(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += std::string{'\0', c};
    return out;
}

// Takes a ready searcher, so that a test can run it with several block sizes without building it
// again. The limit keeps its default.
std::vector<LeakFinding> search(const LeakSearcher& searcher, std::string_view text,
                                size_t blockSize = 1 << 16) {
    LeakCheckOptions options;
    options.blockSize = blockSize;
    return checkLeaks(searcher, text, options).findings;
}

// The searcher is a temporary that lives until the call has returned. That is long enough, as the
// findings are returned by value.
std::vector<LeakFinding> search(const std::vector<LeakRow>& rows, std::string_view text,
                                size_t blockSize = 1 << 16) {
    return search(LeakSearcher(leakNeedles(rows)), text, blockSize);
}

// Block sizes that cut every needle somewhere, and one that holds it all.
constexpr size_t kBlockSizes[] = {1, 2, 3, 5, 16, 1 << 16};

// A text with pieces joined by filler; the pieces' offsets.
struct Text {
    std::string bytes;
    std::vector<uint64_t> at;
    explicit Text(const std::vector<std::string>& pieces) {
        bytes = "start ";
        for (const std::string& piece : pieces) {
            // The offset is noted before the piece is added. The first piece starts at 6, behind
            // "start "; if it has 12 bytes, the next starts at 6 + 12 + 10 = 28, as " and then "
            // takes ten.
            at.push_back(bytes.size());
            bytes += piece + " and then ";
        }
    }
};

TEST(LeakSearch, EveryFormOfANameWithADiaeresisIsFoundOnce) {
    const std::string zoe = "Zo\xC3\xAB Janssen";
    Text text({zoe, "ZO\xC3\x8B JANSSEN", "zo\xC3\xAB janssen", "ZOE\xCC\x88 JANSSEN",
               "Zo\xEB Janssen", "Z\0o\0\xEB\0 \0J\0a\0n\0s\0s\0e\0n\0"s,
               "\0Z\0o\0\xEB\0 \0J\0a\0n\0s\0s\0e\0n"s, "Zoe\xCC\x88 Janssen"});
    // The first piece fits the exact needle and the folded one, yet one finding is expected for
    // it. Comparing the whole list catches a second report as well as a lost one.
    std::vector<LeakFinding> expected = {
        {text.at[0], 1, F::Exact},   {text.at[1], 1, F::Case},   {text.at[2], 1, F::Case},
        {text.at[3], 1, F::Case},    {text.at[4], 1, F::Cp1252}, {text.at[5], 1, F::Utf16le},
        {text.at[6], 1, F::Utf16be}, {text.at[7], 1, F::Nfd},
    };
    for (size_t block : kBlockSizes)
        EXPECT_EQ(search({row(zoe)}, text.bytes, block), expected) << "block " << block;
}

TEST(LeakSearch, EveryFormOfAnAsciiNameIsFoundOnce) {
    Text text({"Jan de Vries", "JAN DE VRIES", "jan de vries", "jAN dE vRIES",
               utf16le("Jan de Vries"), utf16be("Jan de Vries")});
    std::vector<LeakFinding> expected = {
        {text.at[0], 1, F::Exact}, {text.at[1], 1, F::Case},    {text.at[2], 1, F::Case},
        {text.at[3], 1, F::Case},  {text.at[4], 1, F::Utf16le}, {text.at[5], 1, F::Utf16be},
    };
    for (size_t block : kBlockSizes)
        EXPECT_EQ(search({row("Jan de Vries")}, text.bytes, block), expected) << "block " << block;
}

TEST(LeakSearch, CleanTextHasNoFinding) {
    // Near misses: a last letter gone, two blanks or hyphens for one blank, a plain e or an é for
    // the ë, one s too few, and a UTF-16 text that breaks off after the J.
    const std::string text =
        "Jan de Vrie, Jan  de Vries, Jan-de-Vries, Zoe Janssen, Zo\xC3\xAB Jansen, "
        "Zo\xC3\xA9 Janssen, Z\0o\0e\0 \0J\0"s;
    for (size_t block : kBlockSizes)
        EXPECT_TRUE(search({row("Jan de Vries"), row("Zo\xC3\xAB Janssen")}, text, block).empty());
    // Both empty sides must work: a text without bytes, and a searcher built from no needles at
    // all.
    EXPECT_TRUE(search({row("Jan de Vries")}, "").empty());
    EXPECT_TRUE(search({}, "Jan de Vries").empty());
}

TEST(LeakSearch, AWildcardRowIsSearchedForItsLiteralPart) {
    // Only the first row leaves enough text before its wildcard, "Jan". The others leave "Ja",
    // nothing and "de", so "Ja", "sen" and "de Vries" in the text are not reported.
    std::vector<LeakRow> rows = {wild("Jan*Vries"), wild("Ja*"), wild("*sen"), wild("de*")};
    const std::string text = "Jansen, Ja, JANNEKE, de Vries, sen";
    std::vector<LeakFinding> expected = {{0, 1, F::Exact}, {12, 1, F::Case}};
    EXPECT_EQ(search(rows, text), expected);
}

TEST(LeakSearch, OneFindingPerRowAndOffsetOfTheMostExactForm) {
    // "jan" is both its exact and its case needle; the decomposed row both its
    // NFD and its second case needle.
    std::vector<LeakRow> rows = {row("jan"), row("Zo\xC3\xAB")};
    const std::string text = "jan JAN Zoe\xCC\x88 zoe\xCC\x88";
    // At offset 0 the exact form wins over case, and at 8 NFD does. The decomposed ë takes three
    // bytes, so "Zoë" fills 8 to 12 and the lower-case one starts at 14. The upper-case "JAN" at 4
    // fits the case needle alone.
    std::vector<LeakFinding> expected = {
        {0, 1, F::Exact}, {4, 1, F::Case}, {8, 2, F::Nfd}, {14, 2, F::Case}};
    EXPECT_EQ(search(rows, text), expected);
}

TEST(LeakSearch, RowsThatOverlapOrRepeatAreEachFound) {
    std::vector<LeakRow> rows = {row("Jan de Vries"), row("de Vries"), row("Vries"),
                                 row("de Vries")};
    // Rows 2 and 4 hold the same text, and both are reported at 6, in row order. A match inside a
    // longer one counts too: "Vries" at 9 lies within row 1's match.
    std::vector<LeakFinding> expected = {
        {2, 1, F::Exact}, {6, 2, F::Exact}, {6, 4, F::Exact}, {9, 3, F::Exact}};
    EXPECT_EQ(search(rows, "- Jan de Vries -"), expected);
    // Overlapping occurrences of one row.
    std::vector<LeakFinding> twice = {{0, 1, F::Exact}, {2, 1, F::Exact}};
    // The two matches share the middle "a": after the one at 0 the search has to go on at 1, not
    // at 3.
    EXPECT_EQ(search({row("ana")}, "anana"), twice);
}

// Folding can change the length, so a match in the folded text has to be traced back to the bytes
// of the file. "Straße" folds to "strasse": "sse" starts at folded position 4, where the ß starts,
// and is reported at 4. "se" would start at 5, in the middle of the ß, and gives nothing.
TEST(LeakSearch, CaseMatchesFollowFullFolding) {
    struct Case {
        const char* row;
        std::string text;
        // Offsets count bytes of the text as it stands, not of its folded form.
        std::vector<LeakFinding> expected;
    } cases[] = {
        {"Stra\xC3\x9F"
         "e",
         "in der STRASSE",
         {{7, 1, F::Case}}},
        {"Strasse",
         "in der Stra\xC3\x9F"
         "e",
         {{7, 1, F::Case}}},
        {"Strasse",
         "in der STRA\xE1\xBA\x9E"
         "E",
         {{7, 1, F::Case}}},  // capital sharp s
        {"Kelvin",
         "10 \xE2\x84\xAA"
         "ELVIN",
         {{3, 1, F::Case}}},  // the Kelvin sign
        {"\xCE\xA3\xCE\xA9", "x \xCF\x83\xCF\x89 y", {{2, 1, F::Case}}},
        // A match must begin and end on whole characters: not half of an ß's "ss".
        {"sse",
         "Stra\xC3\x9F"
         "e",
         {{4, 1, F::Case}}},
        {"se",
         "Stra\xC3\x9F"
         "e",
         {}},
        {"stras",
         "Stra\xC3\x9F"
         "e",
         {}},
        {"strass", "STRA\xC3\x9F", {{0, 1, F::Case}}},
    };
    for (const Case& c : cases) {
        LeakSearcher searcher(leakNeedles({row(c.row)}));
        for (size_t block : kBlockSizes)
            EXPECT_EQ(search(searcher, c.text, block), c.expected)
                << c.row << " in " << c.text << ", block " << block;
    }
}

TEST(LeakSearch, ChangedCharactersFarApartAndCloseTogether) {
    // Each upper-case non-ASCII letter opens a folded window of its own, or
    // widens the one before; a long run of them is searched in parts.
    const std::string upperE = "\xC3\x8B";
    std::string text = "ZO" + upperE + " at 0";
    std::vector<LeakFinding> expected = {{0, 1, F::Case}};
    for (int i = 0; i < 60000; ++i) {
        // Odd steps add an upper-case Ë, even ones 0 to 6 letters x, so the gaps between changed
        // characters keep varying. This makes about 150,000 bytes.
        text += i % 2 ? upperE : std::string(i % 7, 'x');
        // Multiples of 5000 are even, so a planted name follows the x filler. Twelve are planted,
        // which makes 14 findings with the one at the start and the one at the end.
        if (i % 5000 == 0) {
            expected.push_back({text.size(), 1, F::Case});
            text += "zO" + upperE;
        }
    }
    // A long stretch without any changed character comes before the last name, whose letters "zo"
    // are already lower case and whose Ë alone needs folding.
    text += std::string(100000, 'y') + "zo" + upperE;
    // The name has four bytes, as the Ë takes two, so it starts four before the end.
    expected.push_back({text.size() - 4, 1, F::Case});
    for (size_t block : {size_t(7), size_t(4096), size_t(1) << 20})
        EXPECT_EQ(search({row("Zo\xC3\xAB")}, text, block), expected) << "block " << block;
}

TEST(LeakSearch, OffsetsCountFromTheFileStartAcrossBlocks) {
    std::string text(100000, '.');
    // The places are chosen by block limits: 4096 starts a block of 4096 bytes, 65530 lies across
    // 65536, and 99988 + 12 ends exactly with the text.
    for (uint64_t at : {0, 4095, 4096, 65530, 99988}) text.replace(at, 12, "Jan de Vries");
    std::vector<LeakFinding> expected;
    for (uint64_t at : {0, 4095, 4096, 65530, 99988}) expected.push_back({at, 1, F::Exact});
    // 4095 and 4096 overlap in the text: only the later one survives intact.
    expected.erase(expected.begin() + 1);
    for (size_t block : {size_t(1), size_t(4096), size_t(65536)})
        EXPECT_EQ(search({row("Jan de Vries")}, text, block), expected);
}

TEST(LeakSearch, ALargeBlockIsTakenInPieces) {
    std::string text(3 << 20, '.');
    // The first name has six bytes on each side of the 1 MiB mark, the second has one byte before
    // the 2 MiB mark, and the third ends with the text.
    const std::vector<uint64_t> at = {(1 << 20) - 6, (2 << 20) - 1, (3 << 20) - 12};
    std::vector<LeakFinding> expected;
    for (uint64_t a : at) {
        text.replace(a, 12, "JAN DE VRIES");
        expected.push_back({a, 1, F::Case});
    }
    LeakSearcher searcher(leakNeedles({row("Jan de Vries")}));
    EXPECT_EQ(search(searcher, text, 4 << 20), expected);
    // Feeds the 3 MiB in one call, without checkLeaks cutting them into blocks, and expects the
    // same findings.
    LeakScan scan(searcher);
    scan.feed(text);
    scan.finish();
    EXPECT_EQ(scan.findings(), expected);
}

TEST(LeakSearch, BytesThatAreNoUtf8AroundAndInsideRows) {
    std::vector<LeakRow> rows = {row("Caf\xE9"), row("Zo\xC3\xAB")};
    // A cut sequence before a match, stray continuation bytes, an upper-case
    // letter right after a lone lead byte.
    const std::string text =
        "\xC3"
        "CAF\xE9 \x80\xBF"
        "ZO\xC3\x8B \xE2"
        "Zo\xC3\xAB\xC3";
    // Byte 0 is the lone lead byte, "CAF\xE9" fills 1 to 4, the stray bytes are 6 and 7, "ZOË"
    // fills 8 to 11, and after a blank and another lead byte "Zoë" starts at 14. Row 1 is no UTF-8
    // itself, so its case needle folds ASCII letters only.
    std::vector<LeakFinding> expected = {{1, 1, F::Case}, {8, 2, F::Case}, {14, 2, F::Exact}};
    for (size_t block : kBlockSizes) EXPECT_EQ(search(rows, text, block), expected);
    // Stray continuation bytes at the very start, before a changed character.
    const std::vector<LeakFinding> atStart = {{2, 2, F::Case}};
    for (size_t block : kBlockSizes) EXPECT_EQ(search(rows, "\x80\x80ZO\xC3\x8B", block), atStart);
}

TEST(LeakSearch, StopsAtTheLimit) {
    LeakSearcher searcher(leakNeedles({row("aa")}));
    LeakCheckOptions options;
    options.limit = 3;
    options.blockSize = 2;
    // A thousand letters hold 999 overlapping matches of "aa". The scan keeps the first three in
    // order and marks the report as truncated.
    LeakReport report = checkLeaks(searcher, std::string(1000, 'a'), options);
    std::vector<LeakFinding> expected = {{0, 1, F::Exact}, {1, 1, F::Exact}, {2, 1, F::Exact}};
    EXPECT_EQ(report.findings, expected);
    EXPECT_TRUE(report.truncated);
    EXPECT_FALSE(checkLeaks(searcher, "aa").truncated);
}

// Gives its bytes a few at a time, then fails.
class FailingInput : public InputFile {
  public:
    explicit FailingInput(std::string bytes) : bytes_(std::move(bytes)) {}
    // Reports the error where a normal input would report its end, so the caller can't take the
    // text for complete. Calls for more than three bytes get a short read, which the caller has to
    // accept.
    Result<size_t> read(void* buf, size_t n) override {
        if (at_ >= bytes_.size()) return IoError{IoError::Kind::IoFailure, 5, "Input/output error"};
        n = std::min<size_t>({n, 3, bytes_.size() - at_});
        std::memcpy(buf, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

  private:
    std::string bytes_;
    size_t at_ = 0;
};

TEST(LeakSearch, ChecksAnOpenFileAndPassesOnItsReadError) {
    LeakSearcher searcher(leakNeedles({row("Jan de Vries")}));
    const std::string text = "- JAN DE VRIES - Jan de Vries";
    MemoryInput input(text);
    // Blocks of five bytes cut both names, here through a file instead of a text in memory.
    Result<LeakReport> report =
        checkLeaks(searcher, input, LeakCheckOptions{5, LeakScan::kNoLimit});
    ASSERT_TRUE(report.ok());
    std::vector<LeakFinding> expected = {{2, 1, F::Case}, {17, 1, F::Exact}};
    EXPECT_EQ(report->findings, expected);

    FailingInput failing(text);
    Result<LeakReport> failed = checkLeaks(searcher, failing);
    // The input gives its whole text, with both names in it, before it fails. The result is still
    // an error and not a report of what was found so far.
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, IoError::Kind::IoFailure);
    EXPECT_EQ(failed.error().what, "Input/output error");
}

// The scans take turns on one searcher, and in both "Vries" is found in spite of the feeds. The
// second gets "de Vr" and "ies, JAN" and finds "Vries" at 3, across the cut, so a scan has to keep
// its own open matches and offset.
TEST(LeakSearch, ASearcherIsSharedByScansOfSeveralFiles) {
    LeakSearcher searcher(leakNeedles({row("Jan"), row("Vries")}));
    LeakScan first(searcher), second(searcher);
    first.feed("Jan de ");
    second.feed("de Vr");
    first.feed("Vries");
    second.feed("ies, JAN");
    first.finish();
    second.finish();
    EXPECT_EQ(first.findings(), (std::vector<LeakFinding>{{0, 1, F::Exact}, {7, 2, F::Exact}}));
    EXPECT_EQ(second.findings(), (std::vector<LeakFinding>{{3, 2, F::Exact}, {10, 1, F::Case}}));
}

TEST(LeakSearch, ThreadsShareOneSearcher) {
    LeakSearcher searcher(leakNeedles({row("Jan de Vries"), row("Zo\xC3\xAB Janssen")}));
    std::string text;
    // A step adds one name, so 2000 findings are due: the upper-case one by folding, and at
    // multiples of three the exact one.
    for (int i = 0; i < 2000; ++i) text += i % 3 ? "ZO\xC3\x8B JANSSEN, " : "Jan de Vries; ";
    const std::vector<LeakFinding> alone = search(searcher, text, 4096);
    ASSERT_EQ(alone.size(), 2000u);
    // Sized before the threads start: a thread writes to its own element, and the vector is never
    // resized, so no lock is needed.
    std::vector<std::vector<LeakFinding>> results(4);
    std::vector<std::thread> threads;
    // t is captured by value, because the loop changes it while the threads run. The block sizes
    // are 1000, 1777, 2554 and 3331, so the threads cut the text at different places.
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { results[t] = search(searcher, text, 1000 + t * 777); });
    // Joined before the results are read, and before the locals that the threads refer to go away.
    for (std::thread& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, alone);
}

}  // namespace
}  // namespace qm
