/*
 * Checks how report paths and times become text. Paths go through a reversible escape: valid UTF-8
 * passes, while a backslash or a byte that fits no valid sequence becomes \x and two hex digits,
 * and the decoder must return the original bytes. Fixed cases cover the edges, and generated byte
 * strings cover their combinations. Times are formatted first with an offset given by hand, then
 * with the offset of a local zone that the test sets through the environment.
 */
#include "run/report_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>

#include "platform/codepage.h"
#include "platform/utc_offset.h"

namespace qm {
namespace {

TEST(ReportPathText, Cases) {
    // Each case runs in both directions, so the text must be the one the encoder writes. The stray
    // continuation is split into two literals because "a" is a hex digit and would be read as part
    // of \x80.
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain", "sub/a.txt", "sub/a.txt"},
        {"empty", "", ""},
        {"UTF-8 passes", "caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80",
         "caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80"},
        {"a backslash", "a\\b", "a\\x5Cb"},
        {"an escape's own text", "\\x41", "\\x5Cx41"},
        {"Latin-1", "caf\xE9", "caf\\xE9"},
        {"a stray continuation",
         "\x80"
         "a",
         "\\x80a"},
        {"a sequence cut short", "\xE2\x82", "\\xE2\\x82"},
        {"overlong", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"ff", "\xFF", "\\xFF"},
        {"control bytes are UTF-8", std::string("a\0\x01\n", 4), std::string("a\0\x01\n", 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reportPathText(c.bytes), c.text) << c.name;
        EXPECT_EQ(reportPathBytes(c.text), c.bytes) << c.name;
    }
}

TEST(ReportPathText, MalformedEscapesAreRefused) {
    // A backslash counts just as the start of \x with two hex digits. A doubled backslash is
    // therefore refused as well, and not read as one.
    for (const char* text : {"\\", "a\\x", "\\x4", "\\xG0", "\\y41", "\\\\"})
        EXPECT_EQ(reportPathBytes(text), std::nullopt) << text;
    EXPECT_EQ(reportPathBytes("\\x5c\\x5C\\xe9"), "\\\\\xE9");  // either case of digit
}

// Walks the text by character lengths. A single byte of 0x80 or more cannot be a character in
// UTF-8, so a step of one there means a malformed sequence. The cast matters where char is signed,
// since such bytes would compare as negative.
bool validUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = characterLength(text, i);
        if (n == 1 && uint8_t(text[i]) >= 0x80) return false;
        i += n;
    }
    return true;
}

// Bytes drawn from pieces that meet at every kind of edge: ASCII, backslashes
// and escape-like text, whole and cut sequences, bytes that begin none.
TEST(ReportPathText, RoundTripsGeneratedBytes) {
    const std::string pieces[] = {"a",
                                  "/",
                                  "\\",
                                  "x",
                                  "5C",
                                  "\xC3\xA9",
                                  "\xC3",
                                  "\xA9",
                                  "\xE2\x82\xAC",
                                  "\xE2\x82",
                                  "\xF0\x9F\x98\x80",
                                  "\xF0\x9F",
                                  "\xFF",
                                  "\x80",
                                  "\xED\xA0\x80",
                                  std::string(1, '\0'),
                                  "\xC0\xAF",
                                  "\xF4\x90\x80\x80"};
    // The seed is fixed and the standard defines this generator's output, so a round number
    // printed on failure leads back to the same bytes.
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        // Gives 0 to 11 pieces, so the empty string is among the inputs.
        const int n = int(random() % 12);
        for (int i = 0; i < n; ++i) bytes += pieces[random() % std::size(pieces)];
        if (round % 10 == 0)  // and bytes of every value
            for (int i = 0; i < 8; ++i) bytes += char(random());
        const std::string text = reportPathText(bytes);
        // Checked before the JSON step, because the library's dump throws on text that is not
        // UTF-8.
        ASSERT_TRUE(validUtf8(text)) << round;
        ASSERT_EQ(reportPathBytes(text), bytes) << round;
        // The JSON library takes it as it stands and gives it back.
        const std::string json = nlohmann::json(text).dump();
        ASSERT_EQ(nlohmann::json::parse(json).get<std::string>(), text) << round;
    }
}

TEST(IsoTime, Cases) {
    // The offset shifts the clock time and is shown as the suffix, cut to whole minutes towards
    // zero. With 61 seconds, 23:59:59 moves on by 60 to 00:00:59 of the next day and shows +00:01;
    // with -59 nothing moves and the sign stays plus.
    const struct {
        int64_t seconds;
        int32_t offset;
        const char* text;
    } cases[] = {
        {0, 0, "1970-01-01T00:00:00+00:00"},
        {1797649506, 3600, "2026-12-19T04:05:06+01:00"},
        {1797649506, 0, "2026-12-19T03:05:06+00:00"},
        {1797649506, -5 * 3600 - 30 * 60, "2026-12-18T21:35:06-05:30"},
        {1797649506, 14 * 3600, "2026-12-19T17:05:06+14:00"},
        {951868799, 0, "2000-02-29T23:59:59+00:00"},
        {951868799, 1, "2000-02-29T23:59:59+00:00"},  // whole minutes only
        {951868799, 61, "2000-03-01T00:00:59+00:01"},
        {951868799, -59, "2000-02-29T23:59:59+00:00"},
        {-1, 0, "1969-12-31T23:59:59+00:00"},
        {-1, -61, "1969-12-31T23:58:59-00:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(isoTime(c.seconds, c.offset), c.text) << c.text;
}

// The local zone, set for the test alone.
class LocalZone : public ::testing::Test {
  protected:
    // TZ belongs to the whole process. Its value is copied because a later setenv may invalidate
    // the pointer, and an empty optional records that it was not set at all.
    void SetUp() override {
        const char* tz = getenv("TZ");
        if (tz != nullptr) saved_ = tz;
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library read the restored value; without it, later tests could run on this
        // test's zone.
        tzset();
    }
    static void use(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

TEST_F(LocalZone, TheOffsetFollowsTheZoneRules) {
    use("QMT-01:30");  // POSIX signs: an hour and a half east of UTC
    EXPECT_EQ(utcOffsetAt(1797649506), 5400);
    EXPECT_EQ(isoLocalTime(1797649506), "2026-12-19T04:35:06+01:30");
    // Summer time from the last Sunday of March to the last Sunday of October.
    use("QST-1QDT,M3.5.0,M10.5.0/3");
    EXPECT_EQ(isoLocalTime(1797649506), "2026-12-19T04:05:06+01:00");
    // 21 June lies between the two changeover dates, so midnight UTC shows as 02:00 with +02:00.
    EXPECT_EQ(isoLocalTime(1782000000), "2026-06-21T02:00:00+02:00");
    use("UTC0");
    EXPECT_EQ(isoLocalTime(0), "1970-01-01T00:00:00+00:00");
}

}  // namespace
}  // namespace qm
