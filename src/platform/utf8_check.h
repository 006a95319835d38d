#pragma once
// UTF-8 as bytes: one character decoded, and whether a text is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Whether text is valid UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut at the end). Every marked file that might be
// Windows-1252 is checked whole before it is scanned, so this runs at many
// GB/s: 32 bytes at a time with AVX2 where the processor has it, a byte-wise
// check otherwise; both give the same answer.
bool isValidUtf8(std::string_view text);

// The byte-wise check alone, for tests that hold the two side by side.
bool isValidUtf8Bytewise(std::string_view text);

}  // namespace qm
