#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

using namespace std::string_literals;

struct Case {
    std::string in;
    std::string out;
};

// Texts with bytes that are no UTF-8, and their display form: valid UTF-8
// kept, every byte that begins no valid sequence a '?'.
const Case kDisplayCases[] = {
    {"", ""},
    {"plain ASCII\r\n", "plain ASCII\r\n"},
    {"\0nul"s, "\0nul"s},
    {"caf\xc3\xa9", "caf\xc3\xa9"},            // é
    {"\xe2\x82\xac", "\xe2\x82\xac"},          // €
    {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // U+1F600
    {"\xef\xbf\xbf", "\xef\xbf\xbf"},          // U+FFFF
    {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},  // U+10FFFF
    {"a\xe9z", "a?z"},                         // a Latin-1 byte
    {"out\xff", "out?"},
    {"\xe2\x82", "??"},  // cut short
    {"\xe2\x82x", "??x"},
    {"\x80\xbf", "??"},                 // lone continuations
    {"\xc0\xaf", "??"},                 // overlong '/'
    {"\xe0\x80\xaf", "???"},            // overlong
    {"\xed\xa0\x80", "???"},            // surrogate
    {"\xf4\x90\x80\x80", "????"},       // past U+10FFFF
    {"\xf8\x88\x80\x80\x80", "?????"},  // five-byte form
    {"\xff\xfe", "??"},
    {"\xc3\xa9\xc3", "\xc3\xa9?"},
};

TEST(AnsiBytes, EveryByteIsKeptBothWays) {
    for (const Case& c : kDisplayCases) {
        EXPECT_EQ(toAnsiBytes(c.in), c.in) << c.in;
        EXPECT_EQ(fromAnsiBytes(c.in), c.in) << c.in;
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    EXPECT_EQ(toAnsiBytes(all), all);
    EXPECT_EQ(fromAnsiBytes(all), all);
}

TEST(DisplayText, ValidUtf8KeptInvalidBytesShownAsQuestionMarks) {
    for (const Case& c : kDisplayCases) EXPECT_EQ(displayText(c.in), c.out) << c.in;
}

TEST(CharacterLength, AValidSequenceOrOneByte) {
    const struct {
        std::string text;
        std::vector<size_t> lengths;  // of each character from the start
    } cases[] = {
        {"ab", {1, 1}},
        {"caf\xc3\xa9", {1, 1, 1, 2}},
        {"\xe2\x82\xac!", {3, 1}},
        {"\xf0\x9f\x98\x80", {4}},
        {"Jos\xe9", {1, 1, 1, 1}},
        {"\xe2\x82", {1, 1}},  // cut short: each byte alone
        {"\x80\xc3\xa9", {1, 2}},
        {"\xed\xa0\x80", {1, 1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<size_t> got;
        for (size_t i = 0; i < c.text.size(); i += got.back())
            got.push_back(characterLength(c.text, i));
        EXPECT_EQ(got, c.lengths) << c.text;
    }
}

TEST(Windows1252, Encoding) {
    const Case cases[] = {
        {"abc\r\n", "abc\r\n"},
        {"\0"s, "\0"s},
        {"\x7f", "\x7f"},
        {"\xe2\x82\xac", "\x80"},  // €
        {"\xe2\x80\x9a", "\x82"},  // ‚
        {"\xc5\xb8", "\x9f"},      // Ÿ
        {"\xe2\x84\xa2", "\x99"},  // ™
        {"\xc2\xa0", "\xa0"},      // no-break space
        {"\xc3\xa9", "\xe9"},      // é
        {"\xc3\xbf", "\xff"},      // ÿ
        {"\xc2\x81", "\x81"},      // the undefined bytes come back
        {"\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d", "\x8d\x8f\x90\x9d"},
        {"\xc2\x80", "?"},  // C1 controls whose bytes mean other things
        {"\xc2\x9f", "?"},
        {"\xc4\x80", "?"},      // Ā has no code
        {"\xe4\xb8\xad", "?"},  // one character, one '?'
        {"\xf0\x9f\x98\x80!", "?!"},
        {"a\xe9z", "a?z"},  // invalid UTF-8: each byte '?'
        {"\xe2\x82", "??"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8ToWindows1252(c.in), c.out) << c.in;
}

TEST(Windows1252, DecodingCoversEveryByteAndRoundTrips) {
    const Case cases[] = {
        {"\x80", "\xe2\x82\xac"},
        {"\x8a", "\xc5\xa0"},
        {"\x96\x97", "\xe2\x80\x93\xe2\x80\x94"},
        {"\x81", "\xc2\x81"},
        {"\x9d", "\xc2\x9d"},
        {"\xa0", "\xc2\xa0"},
        {"\xe9", "\xc3\xa9"},
        {"\x00\x7f"s, "\x00\x7f"s},
    };
    for (const Case& c : cases) EXPECT_EQ(windows1252ToUtf8(c.in), c.out) << c.in;

    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    std::string text = windows1252ToUtf8(all);
    EXPECT_EQ(displayText(text), text);  // valid UTF-8
    EXPECT_EQ(utf8ToWindows1252(text), all);
}

}  // namespace
}  // namespace qm
