#include "formats/text_encodings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/encoded_table.h"

namespace qm {
namespace {

// One writer over many texts: a text it can't write leaves nothing behind
// for the next one.
TEST(Windows1252Writer, WritesTextAfterTextWithOneConverter) {
    struct Case {
        const char* utf8;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"Jansen", "Jansen"},
        {"M\xC3\xBCller", "M\xFCller"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", std::nullopt},  // no code in Windows-1252
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xFC\xDF"
         "e"},                         // right after a failure
        {"\xE2\x82\xAC 5", "\x80 5"},  // the euro sign's own code
        {"M\xC3", std::nullopt},       // no valid UTF-8
        {"", ""},
    };
    Windows1252Writer write;
    for (const Case& c : cases) {
        EXPECT_EQ(write(c.utf8), c.want) << c.utf8;
        EXPECT_EQ(utf8InWindows1252(c.utf8), c.want) << c.utf8;
    }
}

// Each row twice: first in Windows-1252, then as it is.
TEST(Windows1252Table, EachRowInWindows1252ThenAsItIs) {
    const ReplacementTable t = windows1252Table({{"M\xC3\xBCller",
                                                  "Gr\xC3\xBC\xC3\x9F"
                                                  "e"},
                                                 {"\xE6\x97\xA5", "x"}},
                                                '*');
    ASSERT_EQ(t.N_Replacements, 4);
    EXPECT_EQ(t.LeftBytes[0], "M\xFCller");
    EXPECT_EQ(t.RightBytes[0],
              "Gr\xFC\xDF"
              "e");
    EXPECT_EQ(t.LeftBytes[1], "M\xC3\xBCller");
    EXPECT_EQ(t.LeftBytes[2], "\xE6\x97\xA5");  // kept in UTF-8
    EXPECT_EQ(t.LeftBytes[3], "\xE6\x97\xA5");
}

}  // namespace
}  // namespace qm
