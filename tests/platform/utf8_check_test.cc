/*
 * Tests isValidUtf8 in two ways: against a table of sequences with known answers, and against
 * isValidUtf8Bytewise on generated text. The table holds both functions to the same answers, which
 * matters because the generated test would not notice a mistake they share. Sequences are shifted
 * through many offsets so that they fall inside, across and at the end of blocks.
 */
#include "platform/utf8_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qm {
namespace {

// The 40 letters after the sequence keep it away from the end of the text, a case that has its own
// test.
std::string at(size_t offset, const std::string& bytes) {
    return std::string(offset, 'a') + bytes + std::string(40, 'b');
}

// Each kind of fault, placed at every offset around the 32-byte blocks.
TEST(Utf8Check, EachFaultAtEveryOffset) {
    const struct {
        const char* what;
        // Some literals are split before the a, since it is a hex digit and would otherwise be
        // read as part of the escape.
        std::string bytes;
        bool valid;
    } cases[] = {
        {"two bytes", "\xC3\xAB", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"the highest", "\xF4\x8F\xBF\xBF", true},
        {"a lone continuation", "\x80", false},
        {"a lead before ASCII",
         "\xC3"
         "a",
         false},
        {"a three-byte lead cut",
         "\xE2\x82"
         "a",
         false},
        {"a four-byte lead cut",
         "\xF0\x9F\x98"
         "a",
         false},
        {"overlong two bytes", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lead that never leads", "\xF8\x88\x80\x80\x80", false},
        {"Windows-1252", "M\xFCller", false},
        {"one continuation too many", "\xC3\xAB\xAB", false},
    };
    for (const auto& c : cases)
        for (size_t offset = 0; offset < 70; ++offset) {
            // Offsets up to 69 pass two block borders. At offset 30 a four-byte character has two
            // bytes on each side of the first one.
            const std::string text = at(offset, c.bytes);
            EXPECT_EQ(isValidUtf8(text), c.valid) << c.what << " at " << offset;
            EXPECT_EQ(isValidUtf8Bytewise(text), c.valid) << c.what << " at " << offset;
        }
}

TEST(Utf8Check, ACharacterCutAtTheVeryEndIsNoUtf8) {
    for (size_t offset = 0; offset < 70; ++offset) {
        // At offset 30 the cut character fills bytes 30 and 31, so the text ends exactly with a
        // block and no later byte reveals the fault.
        EXPECT_FALSE(isValidUtf8(std::string(offset, 'a') + "\xE2\x82")) << offset;
        EXPECT_TRUE(isValidUtf8(std::string(offset, 'a') + "\xE2\x82\xAC")) << offset;
    }
}

// Generated texts of mostly valid characters with a fault now and then: the
// fast check answers as the byte-wise one.
TEST(Utf8Check, AgreesWithTheBytewiseCheckOnGeneratedText) {
    const char* pieces[] = {"a",
                            "b c ",
                            "\xC3\xAB",
                            "\xE2\x82\xAC",
                            "\xF0\x9F\x98\x80",
                            "\xED\x9F\xBF",
                            "\xEF\xBF\xBF",
                            "\xC2\x80"};
    const char* faults[] = {
        "\x80",     "\xC3", "\xE2\x82",        "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xC0\x80", "\xFF", "\xF0\x80\x80\x80"};
    std::mt19937 rng(7);
    int invalid = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const size_t length = rng() % 300;
        const bool faulty = rng() % 2 == 0;
        while (text.size() < length) text += pieces[rng() % std::size(pieces)];
        // The fault may land inside a character and split it. The + 1 allows the very end and
        // keeps the divisor above zero for an empty text.
        if (faulty) text.insert(rng() % (text.size() + 1), faults[rng() % std::size(faults)]);
        const bool want = isValidUtf8Bytewise(text);
        invalid += !want;
        ASSERT_EQ(isValidUtf8(text), want) << "round " << round;
    }
    // About half of the 3000 rounds get a fault, so 1000 leaves a wide margin.
    EXPECT_GT(invalid, 1000);  // the faults were seen
}

}  // namespace
}  // namespace qm
