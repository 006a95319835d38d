/*
 * Pins the exact text of the JSON lines that report records turn into. The tests fill a record,
 * pass it to its line function and compare the result with a literal, so key order, absent keys,
 * number formats and path escapes are fixed together. Warnings of the list take one more step,
 * being converted to a record before they become a line. The last test goes the other way and
 * reads a file line back with the JSON library.
 */
#include "run/report_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace qm {
namespace {

// Too large for a double to hold exactly, so a count that went through floating point on its way
// to the line would show other digits.
constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

TEST(ReportRecords, RunLine) {
    RunRecord r;
    r.version = "0.1.0";
    r.start = "2026-12-19T04:05:06+01:00";
    r.source = "/data/in";
    // The lone byte E9 is not UTF-8, so the line carries it as the text \xE9, and JSON then
    // doubles that backslash.
    r.target = "/data/out\xE9";
    // A backslash is the escape's own first character, so it is escaped too: C:\lists becomes
    // C:\x5Clists, and JSON writes that as C:\\x5Clists.
    r.list = "C:\\lists\\names.txt";
    r.rows = 3;
    r.wildcard = '*';
    r.threads = 4;
    r.dryRun = true;
    EXPECT_EQ(
        runLine(r),
        R"({"type":"run","version":"0.1.0","start":"2026-12-19T04:05:06+01:00",)"
        R"("source":"/data/in","target":"/data/out\\xE9","list":"C:\\x5Clists\\x5Cnames.txt",)"
        R"("rows":3,"wildcard":"*","threads":4,"dry_run":true,"verify":false})");
    // A wildcard of zero comes out as null, not as a string holding a NUL character.
    r.wildcard = 0;
    r.dryRun = false;
    r.verify = true;
    EXPECT_EQ(
        runLine(r),
        R"({"type":"run","version":"0.1.0","start":"2026-12-19T04:05:06+01:00",)"
        R"("source":"/data/in","target":"/data/out\\xE9","list":"C:\\x5Clists\\x5Cnames.txt",)"
        R"("rows":3,"wildcard":null,"threads":4,"dry_run":false,"verify":true})");
}

TEST(ReportRecords, RowWarningLines) {
    // The key "by" appears for the two kinds that point at another row and is absent for the
    // others; "read_as" appears just for the kind that carries a text.
    const struct {
        RowWarningRecord record;
        const char* line;
    } cases[] = {
        {{4, ReportWarningKind::Shadowed, 2, ""},
         R"({"type":"row_warning","row":4,"kind":"shadowed","by":2})"},
        {{5, ReportWarningKind::Duplicate, 1, ""},
         R"({"type":"row_warning","row":5,"kind":"duplicate","by":1})"},
        {{6, ReportWarningKind::EmptyLeft, 0, ""},
         R"({"type":"row_warning","row":6,"kind":"empty_left"})"},
        {{7, ReportWarningKind::NoSeparator, 0, "whole line as the left text"},
         R"({"type":"row_warning","row":7,"kind":"no_separator","read_as":"whole line as the left text"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(rowWarningLine(c.record), c.line);
}

TEST(ReportRecords, RowWarningsOfTheListBecomeRecords) {
    const struct {
        RowWarning warning;
        const char* line;
    } cases[] = {
        {{3, RowWarningKind::Shadowed, 1},
         R"({"type":"row_warning","row":3,"kind":"shadowed","by":1})"},
        {{3, RowWarningKind::Duplicate, 2},
         R"({"type":"row_warning","row":3,"kind":"duplicate","by":2})"},
        {{9, RowWarningKind::EmptyLeft, 0},
         R"({"type":"row_warning","row":9,"kind":"empty_left"})"},
    };
    // Two steps are checked at once: the conversion must keep row, kind and the other row's
    // number, or the line differs.
    for (const auto& c : cases) EXPECT_EQ(rowWarningLine(rowWarningRecord(c.warning)), c.line);
}

TEST(ReportRecords, FileLines) {
    FileRecord t;
    // Three treatments in one path: the two-byte sequence C3 A9 is valid and stays, the backslash
    // becomes \x5C, and the byte FF becomes \xFF.
    t.path = "sub/caf\xC3\xA9 \\ \xFF.txt";
    t.action = FileAction::Transformed;
    t.bytesIn = 11;
    t.bytesOut = 13;
    t.hits = 3;
    // Pairs of row number and hits. JSON keys are strings, so row 10 becomes the key "10", and the
    // pairs keep their order.
    t.rows = {{1, 2}, {10, 1}};
    t.sha256In = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    t.sha256Out = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(
        fileLine(t),
        "{\"type\":\"file\",\"path\":\"sub/caf\xC3\xA9 \\\\x5C \\\\xFF.txt\","
        "\"action\":\"transformed\",\"bytes_in\":11,\"bytes_out\":13,\"hits\":3,"
        "\"rows\":{\"1\":2,\"10\":1},"
        "\"sha256_in\":\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\","
        "\"sha256_out\":\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"}");

    // With no hashes set, both hash keys are left out, while the zero counts and the empty rows
    // object are still written. The reason goes right after the action.
    FileRecord s;
    s.path = "ln";
    s.action = FileAction::Skipped;
    s.reason = "a symbolic link";
    EXPECT_EQ(fileLine(s),
              R"({"type":"file","path":"ln","action":"skipped","reason":"a symbolic link",)"
              R"("bytes_in":0,"bytes_out":0,"hits":0,"rows":{}})");

    const struct {
        FileAction action;
        const char* name;
    } actions[] = {{FileAction::Transformed, "transformed"},
                   {FileAction::Copied, "copied"},
                   {FileAction::Skipped, "skipped"},
                   {FileAction::Failed, "failed"},
                   {FileAction::NotWritten, "not_written"}};
    for (const auto& a : actions) EXPECT_STREQ(fileActionName(a.action), a.name);

    FileRecord big;
    big.path = "big";
    big.action = FileAction::Failed;
    big.reason = "cannot write: No space left on device";
    big.bytesIn = kMax64;
    // Bit 40 lies beyond 32 bits: the line must show 1099511627776, and a narrower count would
    // show 0.
    big.hits = uint64_t(1) << 40;
    big.rows = {{50000, kMax64}};
    EXPECT_EQ(fileLine(big),
              R"({"type":"file","path":"big","action":"failed",)"
              R"("reason":"cannot write: No space left on device",)"
              R"("bytes_in":18446744073709551615,"bytes_out":0,"hits":1099511627776,)"
              R"("rows":{"50000":18446744073709551615}})");
}

TEST(ReportRecords, RowAndLeakLines) {
    EXPECT_EQ(rowLine({2, 0, 0}), R"({"type":"row","row":2,"hits":0,"files":0})");
    EXPECT_EQ(rowLine({1, kMax64, 7}),
              R"({"type":"row","row":1,"hits":18446744073709551615,"files":7})");
    EXPECT_EQ(
        leakLine({"a/b.docx", 3, uint64_t(5) << 32, "utf-16le"}),
        R"({"type":"leak","path":"a/b.docx","row":3,"offset":21474836480,"form":"utf-16le"})");
}

TEST(ReportRecords, SummaryLines) {
    SummaryRecord s;
    s.scanned = 10;
    s.skipped = 1;
    s.copied = 4;
    s.transformed = 4;
    s.failed = 1;
    s.hits = uint64_t(3) << 33;
    s.leaks = 2;
    s.outcome = ReportOutcome::Failed;
    s.exitCode = 1;
    // Seconds are rounded to three decimals, so 12.3456 becomes 12.346.
    s.seconds = 12.3456;
    EXPECT_EQ(
        summaryLine(s),
        R"({"type":"summary","scanned":10,"skipped":1,"copied":4,"transformed":4,)"
        R"("failed":1,"hits":25769803776,"leaks":2,"outcome":"failed","exit":1,"seconds":12.346})");
    // The exit code is left at its default, and "interrupted" and "fatal" still show 0: the line
    // copies the code and does not derive it from the outcome. The seconds show that 0.0004 rounds
    // to 0.0 and that whole numbers keep a decimal part.
    const struct {
        ReportOutcome outcome;
        double seconds;
        const char* tail;
    } cases[] = {
        {ReportOutcome::Done, 0, R"("outcome":"done","exit":0,"seconds":0.0})"},
        {ReportOutcome::Interrupted, 2, R"("outcome":"interrupted","exit":0,"seconds":2.0})"},
        {ReportOutcome::Fatal, 0.0004, R"("outcome":"fatal","exit":0,"seconds":0.0})"},
        {ReportOutcome::Done, 1.5, R"("outcome":"done","exit":0,"seconds":1.5})"},
    };
    for (const auto& c : cases) {
        SummaryRecord r;
        r.outcome = c.outcome;
        r.seconds = c.seconds;
        const std::string got = summaryLine(r);
        EXPECT_TRUE(got.ends_with(c.tail)) << got;
    }
}

// A reader gets back what was written: every line is one JSON object.
TEST(ReportRecords, LinesParseBack) {
    FileRecord f;
    // The length is passed because the literal holds a NUL, which would otherwise end the string
    // after "odd". Read back, FE has grown to the four characters \xFE, which makes 9 bytes out of
    // 6.
    f.path = std::string("odd\0\x01\xFE", 6);
    f.action = FileAction::Copied;
    f.rows = {{2, 5}};
    const auto j = nlohmann::json::parse(fileLine(f));
    EXPECT_EQ(j["path"], std::string("odd\0\x01\\xFE", 9));
    EXPECT_EQ(j["rows"]["2"], 5);
    // The report separates its records by line ends, so a raw one inside a record would split it
    // in two.
    EXPECT_EQ(fileLine(f).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace qm
