/*
 * Builds the random and fixed material that engine tests run on, and the text that describes a
 * failing case. Generator draws its choices from one seeded random engine, so within one build a
 * seed and the same sequence of calls give the same case again; adding, dropping or reordering a
 * draw changes what is generated after it. Rows come first, since the input functions cut their
 * pieces from the left texts of the table or rows they are given.
 */
#include "support/engine_cases.h"

#include <algorithm>

namespace qm::testing {

std::shared_ptr<const Engine> engineFor(const ReplacementRows& rows, uint8_t joker,
                                        EngineOptions options) {
    ReplacementTable table;
    ApplyRows(table, rows, joker);
    return Engine::compile(table, joker, options);
}

std::string busyInput() {
    std::string s;
    // Adds 20 bytes a turn and a block of 30,003 at every 5000th, starting with the first: ten
    // rounds of about 130,000 bytes, so ten long blocks in 1,300,010 bytes.
    for (int i = 0; s.size() < 1'300'000; ++i) {
        s += "Jansen en de Vries, ";
        if (i % 5000 == 0) s += "<" + std::string(30000, 'x') + ">\n";
    }
    return s;
}

const ReplacementRows kBusyRows = {{"Jansen", "J."}, {"Vries", "V."}, {"<_>", "[_]"}};

std::string printable(std::string_view bytes) {
    std::string out;
    // unsigned char keeps bytes from 0x80 up positive, as c >> 4 indexes the digits: 0xe9 gives
    // \xe9. A backslash is written as \x5c, so it can't be taken for the start of an escape.
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\')
            out.push_back(char(c));
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return out;
}

std::string describe(const ReplacementRows& rows, uint8_t joker, std::string_view input) {
    std::string d = "joker " + std::to_string(joker) + ", rows:";
    for (const auto& r : rows) d += " '" + printable(r.left) + "'->'" + printable(r.right) + "'";
    return d + ", input '" + printable(input.substr(0, 200)) + "' (" +
           std::to_string(input.size()) + " bytes)";
}

std::string Generator::text(std::string_view alphabet, int minLen, int maxLen) {
    std::string s;
    // Both bounds can come up: 1 and 6 give 1 + (0 to 5).
    const int n = minLen + below(maxLen - minLen + 1);
    for (int i = 0; i < n; ++i) s.push_back(alphabet[size_t(below(int(alphabet.size())))]);
    return s;
}

ReplacementRows Generator::rows(uint8_t joker) {
    ReplacementRows rows;
    const int n = 1 + below(8);
    const std::string rightAlphabet = std::string(kRightBytes) + char(joker == 0 ? 'z' : joker);
    for (int i = 0; i < n; ++i) {
        std::string left;
        // A branch that needs an earlier row or a wildcard is passed over without one: for the
        // first row, 30 gives the tail branch, or a plain text if joker is 0.
        const int kind = below(100);
        if (kind < 10) {
            left = "";
        } else if (kind < 25 && !rows.empty()) {
            left = rows[size_t(below(int(rows.size())))].left;  // duplicate
        } else if (kind < 50 && !rows.empty()) {
            left = rows[size_t(below(int(rows.size())))].left;  // shared prefix
            left = left.substr(0, size_t(below(int(left.size()) + 1))) + text(kTextBytes, 0, 3);
        } else if (kind < 60 && joker != 0) {
            // The tail also stands before the wildcard: the attempt meets it early.
            const std::string tail = text(kTextBytes, 1, 3);
            // Tail "ab" with "c" after it gives "abc_ab" for joker '_'.
            left = tail + text(kTextBytes, 0, 4) + char(joker) + tail;
        } else {
            left = text(kTextBytes, 1, 6);
        }
        if (chance(8)) left.insert(size_t(below(int(left.size()) + 1)), "[CRLF]");
        if (joker != 0 && chance(20))
            left.insert(size_t(below(int(left.size()) + 1)), 1, char(joker));
        rows.push_back({left, text(rightAlphabet, 0, 4)});
    }
    return rows;
}

// The flags are set before FillArrays, which runs with them in place. The index goes up to
// rows.size() itself: 0 to 3 for three rows.
void Generator::disturbFlags(ReplacementTable& table, const ReplacementRows& rows, uint8_t joker) {
    const int n = 1 + below(3);
    for (int i = 0; i < n; ++i)
        Set_Joker(table, chance(50) ? "Left" : "Right", below(int(rows.size()) + 1),
                  chance(50) ? -1 : 0);
    FillArrays(table, rows, joker);
}

void Generator::perturb(ReplacementTable& table) {
    // below(0) would divide by zero.
    if (table.N_Replacements == 0) return;
    const size_t r = size_t(below(table.N_Replacements));
    // One member changes and the others stay, which is what makes them disagree; lengths stop at
    // 0, so a change can also come to nothing.
    switch (below(4)) {
        case 0:
            table.MaxLeft = std::max(0, table.MaxLeft - 1 - below(2));
            break;
        case 1:
            table.LeftLen[r] = std::max(0, table.LeftLen[r] + (chance(50) ? 1 : -1));
            break;
        case 2:
            table.LeftTail[r] = text(kTextBytes, 0, 3);
            break;
        default:
            table.RightLen[r] = std::max(0, table.RightLen[r] + (chance(50) ? 1 : -1));
    }
}

std::string Generator::input(const ReplacementTable& table) {
    if (chance(40)) return text(kInputBytes, 0, 40);
    std::string s;
    const int pieces = 1 + below(8);
    for (int i = 0; i < pieces; ++i) {
        if (table.N_Replacements > 0 && chance(70)) {
            const std::string& left = table.LeftBytes[size_t(below(table.N_Replacements))];
            s += chance(20) ? left.substr(0, size_t(below(int(left.size()) + 1))) : left;
        }
        s += text(kInputBytes, 0, 3);
    }
    // The new length is at most the old one, so this only cuts, perhaps in the middle of a left
    // text.
    if (chance(50)) s.resize(size_t(below(int(s.size()) + 1)));
    return s;
}

ReplacementRows Generator::nameLikeRows(uint8_t joker, int count) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xc3\xe9";
    static constexpr std::string_view kTail = "aeinorst .-";
    // Picks single bytes, so \xc3 and \xe9 each stand alone at the start of a row.
    auto letter = [&] { return kLetters[size_t(below(int(kLetters.size())))]; };
    ReplacementRows rows;
    std::string shared;  // the start that a group of rows shares
    while (int(rows.size()) < count) {
        const int kind = below(100);
        std::string left;
        if (kind < 12) {
            left = std::string(1, letter()) + text(kTail, 0, 4);  // one to five bytes
        } else if (kind < 20 && !rows.empty()) {
            left = rows[size_t(below(int(rows.size())))].left;  // a duplicate
        } else if (kind < 55) {
            // A group: the same first 3, 4 or 8 bytes (or more), each a long name.
            if (shared.empty() || chance(25)) {
                const int lens[] = {3, 4, 8, 9};
                const int len = lens[below(4)];
                // The letter is one of the len bytes, so the tail gets len - 1: 4 is a letter and
                // three more.
                shared = std::string(1, letter()) + text(kTail, len - 1, len - 1);
            }
            left = shared + text(kTail, 0, 8);
        } else {
            left = std::string(1, letter()) + text(kTail, 5, 18);
        }
        if (joker != 0 && chance(6)) {
            // The text before the wildcard is what a hit must find.
            left += char(joker);
            left += text(kTail, 1, 2);
        }
        rows.push_back({left, text("xyz", 0, 3)});
    }
    // Now and then a group larger than any one list of the index.
    if (chance(20)) {
        // Eight shared bytes and 40 rows, on top of count: 100 asked can give 140.
        const std::string start = std::string(1, letter()) + "aaaaaaa";
        for (int i = 0; i < 40; ++i) rows.push_back({start + text(kTail, 0, 3), "G"});
    }
    return rows;
}

std::string Generator::nameLikeInput(const ReplacementRows& rows, size_t size) {
    std::string s;
    // Ends after the piece that reaches size, so the text can run past it.
    while (s.size() < size) {
        const int kind = below(100);
        if (kind < 45 && !rows.empty()) {
            const std::string& left = rows[size_t(below(int(rows.size())))].left;
            s += chance(25) ? left.substr(0, size_t(below(int(left.size()) + 1))) : left;
        } else if (kind < 50) {
            s += "\r\n";
        } else {
            s += text("abcdefghijklmnopqrstuvwxyz  ", 1, 8);
        }
        if (chance(50)) s += ' ';
    }
    return s;
}

}  // namespace qm::testing
