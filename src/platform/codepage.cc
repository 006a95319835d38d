#include "platform/codepage.h"

#include <cstdint>

namespace qm {

namespace {

// The length of the valid UTF-8 sequence at s[i] (storing its code point), or 0.
// Overlong forms, surrogates and code points past U+10FFFF are not valid.
size_t utf8Sequence(std::string_view s, size_t i, char32_t* cp) {
    auto at = [&](size_t k) { return uint8_t(s[i + k]); };
    auto cont = [&](size_t k) { return i + k < s.size() && (at(k) & 0xC0) == 0x80; };
    uint8_t b = at(0);
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        if (!cont(1)) return 0;
        *cp = char32_t(b & 0x1F) << 6 | (at(1) & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (b == 0xE0 && at(1) < 0xA0) return 0;  // overlong
        if (b == 0xED && at(1) > 0x9F) return 0;  // surrogate
        *cp = char32_t(b & 0x0F) << 12 | char32_t(at(1) & 0x3F) << 6 | (at(2) & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (b == 0xF0 && at(1) < 0x90) return 0;  // overlong
        if (b == 0xF4 && at(1) > 0x8F) return 0;  // past U+10FFFF
        *cp = char32_t(b & 0x07) << 18 | char32_t(at(1) & 0x3F) << 12 |
              char32_t(at(2) & 0x3F) << 6 | (at(3) & 0x3F);
        return 4;
    }
    return 0;
}

// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves
// undefined stand for the C1 controls of the same number, so that they survive
// a round trip.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

char32_t from1252(uint8_t b) {
    if (b >= 0x80 && b <= 0x9F) return kHigh1252[b - 0x80];
    return b;
}

char to1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
    for (int k = 0; k < 32; ++k)
        if (kHigh1252[k] == cp) return char(0x80 + k);
    return '?';
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// On POSIX systems the ANSI code page is UTF-8, and the program's text is
// already its bytes.
std::string toAnsiBytes(std::string_view text) {
    return std::string(text);
}
std::string fromAnsiBytes(std::string_view bytes) {
    return std::string(bytes);
}

std::string displayText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t n = utf8Sequence(text, i, &cp);
        if (n == 0) {
            out += '?';
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

size_t characterLength(std::string_view text, size_t at) {
    char32_t cp;
    const size_t n = utf8Sequence(text, at, &cp);
    return n == 0 ? 1 : n;
}

std::string utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        size_t n = utf8Sequence(text, i, &cp);
        if (n == 0) {
            out += '?';
            ++i;
        } else {
            out += to1252(cp);
            i += n;
        }
    }
    return out;
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) appendUtf8(out, from1252(uint8_t(c)));
    return out;
}

}  // namespace qm
