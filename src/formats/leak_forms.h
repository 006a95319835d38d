#pragma once
// What the leak check looks for: each row's left text written in the ways a
// file may hold it. Every needle is one row in one form; the findings name the
// form, so a user sees how a left text survived a run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// In order from the most exact: where two forms of a row match at one offset,
// the lower one is reported.
enum class LeakForm : uint8_t {
    Exact,    // the row's bytes
    Nfd,      // Unicode NFD, where it differs from the row
    Case,     // any other letter case (full case folding of file and row)
    Cp1252,   // Windows-1252, where the text can be written in it and differs
    Utf16le,  // UTF-16 little endian, no byte-order mark
    Utf16be,  // UTF-16 big endian, no byte-order mark
};

// "exact", "nfd", "case", "cp1252", "utf16le", "utf16be".
std::string_view leakFormName(LeakForm form);

struct LeakRow {
    std::string left;       // the left text's bytes, UTF-8 as far as it is text
    bool wildcard = false;  // the left text holds the wildcard
    char wildcardByte = 0;
};

// A wildcard row's literal text shorter than this is not looked for: it would
// be found almost everywhere.
inline constexpr size_t kMinLeakPrefix = 3;

// What is looked for of a row: the whole left text, or for a wildcard row the
// text before its first wildcard when that has at least kMinLeakPrefix bytes
// (empty otherwise, as for an empty left text).
std::string_view leakSearchText(const LeakRow& row);

// How a needle's bytes are compared with a file's.
enum class LeakMatch : uint8_t {
    Bytes,      // byte for byte
    Folded,     // with the file's text folded (foldCaseUtf8), on whole characters
    AsciiCase,  // byte for byte but for the case of A-Z: a case needle of text
                // that is no UTF-8, which can't be folded as Unicode
};

struct LeakNeedle {
    uint32_t row = 0;  // 1-based row of the list
    LeakForm form = LeakForm::Exact;
    std::string bytes;  // never empty; folded or lower case for a case needle
    LeakMatch match = LeakMatch::Bytes;
    bool operator==(const LeakNeedle&) const = default;
};

// The needles of all rows, by row and then form. A row that is no valid UTF-8
// gets only its exact needle and a case needle matched AsciiCase. Of two
// needles of a row that are compared alike and hold the same bytes, only the
// more exact one is kept; a case needle may hold the exact bytes (a row in
// lower case) and still find other cases. A row's NFD text folded is a second
// case needle when it differs from the row folded, so an upper-case decomposed
// text is found too.
std::vector<LeakNeedle> leakNeedles(const std::vector<LeakRow>& rows);

}  // namespace qm
