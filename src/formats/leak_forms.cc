/*
 * Turns the rows of the list into the byte strings to search for, and names their forms. Each row
 * is cut to its literal text, tested for valid UTF-8 and then written form by form, and a needle
 * that repeats an earlier one of its row is dropped.
 */
#include "formats/leak_forms.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "formats/leak_fold.h"
#include "formats/text_encodings.h"

namespace qm {

namespace {

void addNeedle(std::vector<LeakNeedle>& out, size_t rowStart, uint32_t row, LeakForm form,
               std::string bytes, LeakMatch match = LeakMatch::Bytes) {
    LeakNeedle needle{row, form, std::move(bytes), match};
    // Looks back no further than the row's first needle, so two rows with the same text both keep
    // theirs. The row "abc" keeps its Folded needle beside the Exact one, as they are compared
    // differently, but loses its equal NFD one.
    for (size_t i = rowStart; i < out.size(); ++i)
        if (out[i].match == needle.match && out[i].bytes == needle.bytes) return;
    out.push_back(std::move(needle));
}

}  // namespace

std::string_view leakFormName(LeakForm form) {
    switch (form) {
        case LeakForm::Exact:
            return "exact";
        case LeakForm::Nfd:
            return "nfd";
        case LeakForm::Case:
            return "case";
        case LeakForm::Cp1252:
            return "cp1252";
        case LeakForm::Utf16le:
            return "utf16le";
        case LeakForm::Utf16be:
            return "utf16be";
    }
    return "?";
}

// The result points into row.left, so it holds only while the row lives unchanged.
std::string_view leakSearchText(const LeakRow& row) {
    std::string_view text = row.left;
    if (!row.wildcard) return text;
    size_t at = text.find(row.wildcardByte);
    if (at == std::string_view::npos) return text;
    // With * as the wildcard, "Ann*" gives "Ann", while "An*" has only 2 bytes before it and gives
    // nothing.
    return at >= kMinLeakPrefix ? text.substr(0, at) : std::string_view();
}

std::vector<LeakNeedle> leakNeedles(const std::vector<LeakRow>& rows) {
    std::vector<LeakNeedle> out;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string_view text = leakSearchText(rows[r]);
        if (text.empty()) continue;
        // Taken from the position in the list, so a skipped row still uses up its number.
        uint32_t row = uint32_t(r + 1);
        size_t start = out.size();
        // Added from the most exact form on, so a later equal one is the one dropped.
        addNeedle(out, start, row, LeakForm::Exact, std::string(text));
        if (!isValidUtf8(text)) {
            std::string lower(text);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
            addNeedle(out, start, row, LeakForm::Case, lower, LeakMatch::AsciiCase);
            // The forms below are conversions from UTF-8, which this text is not.
            continue;
        }
        // A conversion without a value leaves out its own form only; the row's other needles are
        // still added.
        std::optional<std::string> nfd = utf8ToNfd(text);
        if (nfd) addNeedle(out, start, row, LeakForm::Nfd, *nfd);
        addNeedle(out, start, row, LeakForm::Case, foldCaseUtf8(text), LeakMatch::Folded);
        if (nfd) addNeedle(out, start, row, LeakForm::Case, foldCaseUtf8(*nfd), LeakMatch::Folded);
        if (std::optional<std::string> cp1252 = utf8InWindows1252(text))
            addNeedle(out, start, row, LeakForm::Cp1252, *cp1252);
        if (auto le = utf8ToUtf16(text, false)) addNeedle(out, start, row, LeakForm::Utf16le, *le);
        if (auto be = utf8ToUtf16(text, true)) addNeedle(out, start, row, LeakForm::Utf16be, *be);
    }
    return out;
}

}  // namespace qm
