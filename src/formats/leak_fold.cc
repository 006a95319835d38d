/*
 * Checks UTF-8 and folds its letter case, either a whole text at once or character by character
 * from a table of the BMP. Both ways take their foldings from the same ICU call, except that the
 * whole-text one lowers A-Z itself, with the same result. Characters above the BMP are not in the
 * table and are folded anew at each call.
 */
#include "formats/leak_fold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace qm {

namespace {

// ICU's full default folding of one valid character, as UTF-8.
std::string foldOne(char32_t cp) {
    UChar in[2] = {0, 0};
    int32_t inLength = 0;
    UBool error = false;
    U16_APPEND(in, inLength, 2, UChar32(cp), error);
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(folded, 8, in, inLength, U_FOLD_CASE_DEFAULT, &status);
    std::string out;
    // On any failure the character stands for itself.
    if (error || U_FAILURE(status) || length > 8) {
        appendUtf8(out, cp);
        return out;
    }
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Joins a surrogate pair into one character, so that it is written as one UTF-8 sequence
        // and not as two halves.
        U16_NEXT(folded, i, length, c);
        appendUtf8(out, char32_t(c));
    }
    return out;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    auto* s = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) {
        // Eight ASCII bytes at a time: most of a text is ASCII.
        uint64_t eight;
        // Copied with memcpy because s + i may be unaligned; the mask tests the top bit of all
        // eight bytes at once.
        while (i + 8 <= text.size() &&
               (std::memcpy(&eight, s + i, 8), (eight & 0x8080808080808080ull) == 0))
            i += 8;
        if (i == text.size()) break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        Utf8Char c = decodeUtf8(s + i, text.size() - i);
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

std::string foldCaseUtf8(std::string_view text) {
    auto* s = reinterpret_cast<const uint8_t*>(text.data());
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        Utf8Char c = decodeUtf8(s + i, text.size() - i);
        if (!c.valid) {
            out += char(s[i]);
            // Moves on by a single byte, so a valid character right after a stray byte is still
            // folded.
            ++i;
            continue;
        }
        // Beyond ASCII a folding may be longer in characters than its source, as ß becomes ss.
        if (c.cp < 0x80)
            out += char(c.cp >= 'A' && c.cp <= 'Z' ? c.cp + 32 : c.cp);
        else
            out += foldOne(c.cp);
        i += c.length;
    }
    return out;
}

CaseFoldTable::CaseFoldTable() : bmp_(0x10000, 0) {
    std::string own;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // never decoded
        own.clear();
        appendUtf8(own, cp);
        std::string folded = foldOne(cp);
        if (folded == own) continue;
        // The length takes the low four bits, so it must stay below 16. An entry is not 0 even at
        // offset 0, as 0 means unchanged: A, the first to change, gets 0 << 4 | 1 = 1, and B gets
        // 1 << 4 | 1 = 17.
        bmp_[cp] = uint32_t(pool_.size()) << 4 | uint32_t(folded.size());
        pool_ += folded;
    }
}

bool CaseFoldTable::changesAstral(char32_t cp) const {
    std::string own;
    appendUtf8(own, cp);
    return foldOne(cp) != own;
}

// An unchanged BMP character, or an astral one.
size_t CaseFoldTable::foldOther(char32_t cp, uint8_t* out) const {
    std::string folded;
    if (cp < 0x10000)
        appendUtf8(folded, cp);
    else
        folded = foldOne(cp);
    // Keeps the copy within the kMaxFold bytes that the caller provides.
    size_t n = std::min(folded.size(), kMaxFold);
    std::memcpy(out, folded.data(), n);
    return n;
}

void CaseFoldTable::appendFold(char32_t cp, std::vector<uint8_t>& out) const {
    if (cp < 0x10000) {
        uint32_t entry = bmp_[cp];
        if (entry != 0) {
            const char* p = pool_.data() + (entry >> 4);
            out.insert(out.end(), p, p + (entry & 15));
            return;
        }
        // The pool holds nothing for an unchanged character, so its own bytes are encoded here.
        std::string own;
        appendUtf8(own, cp);
        out.insert(out.end(), own.begin(), own.end());
        return;
    }
    std::string folded = foldOne(cp);
    out.insert(out.end(), folded.begin(), folded.end());
}

}  // namespace qm
