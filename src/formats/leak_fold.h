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
