#pragma once
// Full Unicode case folding of UTF-8 bytes, one character at a time, done the
// same way for a row's text and for a file's bytes: a row folded here and the
// file folded here agree wherever the file holds the row in any letter case.
// Bytes that begin no valid UTF-8 sequence are characters of one byte and fold
// to themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_check.h"

namespace qm {

struct Utf8Char {
    char32_t cp = 0;     // the code point; for an invalid byte, that byte
    uint8_t length = 0;  // 1 to 4; 0: a valid beginning cut off by the end of what is there
    bool valid = false;  // a valid UTF-8 sequence (ASCII included)
};

inline bool isUtf8Continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// The character at s[0], n > 0 bytes being there. A sequence that is valid as
// far as it goes but cut off gives length 0; at the true end of the input the
// caller takes its first byte as a character of its own.
inline Utf8Char decodeUtf8(const uint8_t* s, size_t n) {
    uint8_t b = s[0];
    if (b < 0x80) return {b, 1, true};
    Utf8Char invalid{b, 1, false};
    size_t need;
    char32_t cp;
    uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        cp = b & 0x0F;
        if (b == 0xE0) low = 0xA0;   // overlong
        if (b == 0xED) high = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        cp = b & 0x07;
        if (b == 0xF0) low = 0x90;   // overlong
        if (b == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return invalid;
    }
    for (size_t k = 1; k <= need; ++k) {
        if (k >= n) return {b, 0, false};
        uint8_t c = s[k];
        if (k == 1 ? (c < low || c > high) : !isUtf8Continuation(c)) return invalid;
        cp = cp << 6 | (c & 0x3F);
    }
    return {cp, uint8_t(need + 1), true};
}

// The default full case folding (no Turkic rules) of text.
std::string foldCaseUtf8(std::string_view text);

// Folding of single characters from tables made once with ICU, for scanning
// files: immutable, shared by threads.
class CaseFoldTable {
  public:
    CaseFoldTable();  // folds every BMP character once (a few milliseconds)

    // Whether folding gives other bytes than the character's own (ASCII included).
    bool changes(char32_t cp) const {
        if (cp < 0x10000) return bmp_[cp] != 0;
        return changesAstral(cp);
    }
    // Appends the folded UTF-8 bytes of the valid character cp.
    void appendFold(char32_t cp, std::vector<uint8_t>& out) const;
    // Writes them to out, which has room for kMaxFold bytes; returns how many.
    static constexpr size_t kMaxFold = 12;
    size_t fold(char32_t cp, uint8_t* out) const {
        if (cp < 0x10000 && bmp_[cp] != 0) {
            const uint32_t entry = bmp_[cp];
            const char* from = pool_.data() + (entry >> 4);
            for (uint32_t i = 0; i < (entry & 15); ++i) out[i] = uint8_t(from[i]);
            return entry & 15;
        }
        return foldOther(cp, out);
    }
    // The number of bytes that fold writes.
    size_t foldLength(char32_t cp) const {
        if (cp < 0x10000 && bmp_[cp] != 0) return bmp_[cp] & 15;
        uint8_t out[kMaxFold];
        return fold(cp, out);
    }

  private:
    bool changesAstral(char32_t cp) const;
    size_t foldOther(char32_t cp, uint8_t* out) const;
    // Per BMP character: 0 when unchanged, else offset << 4 | length into pool_.
    std::vector<uint32_t> bmp_;
    std::string pool_;
};

}  // namespace qm
