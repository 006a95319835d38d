// Marked text in other encodings: UTF-16 with its byte-order mark is matched
// by its characters and written back in its own byte order; a file that is
// no UTF-8 is matched with the list in Windows-1252; UTF-8 as always.
#include "run/text_work.h"

#include "run_fixture.h"
#include "ui/main/go_button.h"

namespace qm::testing {
namespace {

std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

class EncodingsRunTest : public RunFixture {
  protected:
    EncodingsRunTest() {
        useRows({{"Jan de Vries", "Person A"}, {"Zoë", "Zoé"}, {"[CRLF]Piet", "[CRLF]P"}});
        mark({".txt"});
    }
};

TEST_F(EncodingsRunTest, EachFileIsMatchedInItsOwnEncoding) {
    for (const bool be : {false, true}) {
        const std::string name = be ? "/src/be.txt" : "/src/le.txt";
        disk.addFile(name, utf16("Jan de Vries\r\nPiet", be));
    }
    disk.addFile("/src/ansi.txt", "Zo\xEB en Jan de Vries en \xFF");
    // Mostly UTF-8, cut in the middle of a character: its UTF-8 names are found.
    disk.addFile("/src/cut.txt", "\xAB Zo\xC3\xAB");
    disk.addFile("/src/utf8.txt", "Zo\xC3\xAB");
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    EXPECT_EQ(disk.contents("/out/le.txt"), utf16("Person A\r\nP", false));
    EXPECT_EQ(disk.contents("/out/be.txt"), utf16("Person A\r\nP", true));
    EXPECT_EQ(disk.contents("/out/ansi.txt"), "Zo\xE9 en Person A en \xFF");
    EXPECT_EQ(disk.contents("/out/cut.txt"), "\xAB Zo\xC3\xA9");
    EXPECT_EQ(disk.contents("/out/utf8.txt"), "Zo\xC3\xA9");
    EXPECT_EQ(s.run->N_Hits.value(), 8);
}

TEST_F(EncodingsRunTest, UnevenUtf16IsScannedAsBytes) {
    disk.addFile("/src/odd.txt",
                 "\xFF\xFE"
                 "Jan de Vries!");  // an odd count: no UTF-16
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    EXPECT_EQ(disk.contents("/out/odd.txt"),
              "\xFF\xFE"
              "Person A!");
}

TEST_F(EncodingsRunTest, WhatCountsAsUtf8) {
    const std::string big(3 << 20, 'x');  // past a block of the check
    const struct {
        const char* name;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"ASCII", "Jan", true},
        {"a name in UTF-8", "Zo\xC3\xAB", true},
        {"cut at the start", "\xAB Zo", true},
        {"cut at the end", "Zo \xC3", true},
        {"a character across two blocks", std::string((1 << 20) - 1, 'x') + "\xC3\xAB", true},
        {"Windows-1252 in the middle", "Zo\xEB en", false},
        {"a lone byte far in", big + "\xFF" + big, false},
        {"a cut character in the middle", "Zo\xC3 en", false},
        {"a 4-byte character across two blocks",
         std::string((1 << 20) - 2, 'x') + "\xF0\x9F\x98\x80" + "x", true},
        {"Windows-1252 after a long run of ASCII",
         std::string(40, 'a') + "\xEB" + std::string(40, 'a'), false},
        {"a surrogate's code after a long run of ASCII", std::string(17, 'a') + "\xED\xA0\x80" "a",
         false},
    };
    for (const auto& c : cases) {
        disk.addFile("/t", c.bytes);
        auto in = disk.openRead("/t");
        ASSERT_TRUE(in) << c.name;
        auto valid = holdsValidUtf8(**in, c.bytes.size());
        ASSERT_TRUE(valid) << c.name;
        EXPECT_EQ(*valid, c.utf8) << c.name;
    }
}

}  // namespace
}  // namespace qm::testing
