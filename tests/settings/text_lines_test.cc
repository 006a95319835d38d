// Characters of the text files' lines: a valid UTF-8 sequence is one, and so
// is every byte that begins none, so no byte is ever cut in half or lost.
#include "settings/text_lines.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TextLines, CharactersOfValidAndInvalidBytes) {
    const struct {
        std::string text;
        size_t count;
        std::string withoutFirst;
        std::string withoutLastTwo;
    } cases[] = {
        {"", 0, "", ""},
        {"ab", 2, "b", ""},
        {"a", 1, "", "a"},  // fewer than two: as it is
        {"caf\xc3\xa9||", 6, "af\xc3\xa9||", "caf\xc3\xa9"},
        {"\xc3\xa9x\xe2\x82\xac", 3, "x\xe2\x82\xac", "\xc3\xa9"},
        {"Jos\xe9||", 6, "os\xe9||", "Jos\xe9"},
        {"\xff.txt", 5, ".txt", "\xff.t"},
        {"1\x80.txt", 6, "\x80.txt", "1\x80.t"},
        {"b\x80||", 4, "\x80||", "b\x80"},  // a stray continuation is a character of its own
        {"\xe2\x82||", 4, "\x82||", "\xe2\x82"},
        {"x\xe2\x82", 3, "\xe2\x82", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.count) << c.text;
        EXPECT_EQ(withoutFirstCharacter(c.text), c.withoutFirst) << c.text;
        EXPECT_EQ(withoutLastCharacters(c.text, 2), c.withoutLastTwo) << c.text;
    }
    EXPECT_EQ(withoutLastCharacters("abc", 0), "abc");
    EXPECT_EQ(afterFirstEquals("sep=="), "=");
    EXPECT_EQ(afterFirstEquals("1"), "1");
}

}  // namespace
}  // namespace qm
