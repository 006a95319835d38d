/*
 * Carries UTF-8 text over to UTF-16 bytes, Windows-1252 or NFD, and UTF-16 bytes back to UTF-8,
 * with an ICU UnicodeString as the step between. Text that cannot be carried over exactly gives
 * nullopt, not a copy with substitutes in it. unicodeOf checks the UTF-8 input before ICU sees it.
 * Windows1252Writer holds an open converter from call to call, while utf8InWindows1252 opens and
 * closes one each time.
 */
#include "formats/text_encodings.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "formats/leak_fold.h"

namespace qm {
namespace {

std::optional<icu::UnicodeString> unicodeOf(std::string_view utf8) {
    // fromUTF8 does not fail on malformed bytes but puts U+FFFD in their place, so they have to be
    // turned away before it.
    if (!isValidUtf8(utf8)) return std::nullopt;
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
}

}  // namespace

std::optional<std::string> utf8ToUtf16(std::string_view utf8, bool bigEndian) {
    const auto text = unicodeOf(utf8);
    if (!text) return std::nullopt;
    std::string out;
    out.reserve(size_t(text->length()) * 2);
    for (int32_t i = 0; i < text->length(); ++i) {
        // This is a code unit, not a character: one beyond U+FFFF takes two turns and comes out as
        // its surrogate pair. U+20AC splits into high 20 and low AC, written AC 20 in
        // little-endian order.
        const char16_t u = text->charAt(i);
        const char low = char(u & 0xFF), high = char(u >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

std::optional<std::string> utf16ToUtf8(std::string_view utf16, bool bigEndian) {
    if (utf16.size() % 2 != 0) return std::nullopt;
    icu::UnicodeString text;
    text.getBuffer(int32_t(utf16.size() / 2));
    text.releaseBuffer(0);
    for (size_t i = 0; i < utf16.size(); i += 2) {
        const auto a = uint8_t(utf16[i]), b = uint8_t(utf16[i + 1]);
        text.append(char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    // Every surrogate in a pair, or the text is no UTF-16 to write back.
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t u = text.charAt(i);
        if (U16_IS_LEAD(u) && i + 1 < text.length() && U16_IS_TRAIL(text.charAt(i + 1))) {
            ++i;
        } else if (U16_IS_SURROGATE(u)) {
            return std::nullopt;
        }
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

Windows1252Writer::Windows1252Writer() {
    UErrorCode status = U_ZERO_ERROR;
    cnv_ = ucnv_open("windows-1252", &status);
    if (U_FAILURE(status)) {
        cnv_ = nullptr;
        return;
    }
    ucnv_setFallback(cnv_, false);
    // ICU's default callback writes a substitute for a character without a code; the stop callback
    // makes the conversion fail instead, which operator() turns into nullopt.
    ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(cnv_);
        cnv_ = nullptr;
    }
}

Windows1252Writer::~Windows1252Writer() {
    if (cnv_ != nullptr) ucnv_close(cnv_);
}

std::optional<std::string> Windows1252Writer::operator()(std::string_view utf8) {
    // ASCII reads the same in both.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) < 0x80; }))
        return std::string(utf8);
    // Where the constructor got no converter, ASCII texts have still gone through above.
    if (cnv_ == nullptr) return std::nullopt;
    const auto text = unicodeOf(utf8);
    if (!text) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cnv_);
    // Windows-1252 takes one byte per character, so the count of UTF-16 units is enough; the spare
    // bytes leave room for the NUL that ICU adds, and the resize below cuts them off.
    std::string out(size_t(text->length()) + 8, '\0');
    const int32_t length = ucnv_fromUChars(cnv_, out.data(), int32_t(out.size()), text->getBuffer(),
                                           text->length(), &status);
    if (U_FAILURE(status) || size_t(length) > out.size()) return std::nullopt;
    out.resize(size_t(length));
    return out;
}

std::optional<std::string> utf8InWindows1252(std::string_view utf8) {
    return Windows1252Writer()(utf8);
}

std::optional<std::string> utf8ToNfd(std::string_view utf8) {
    const auto text = unicodeOf(utf8);
    if (!text) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString normal = nfd->normalize(*text, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    normal.toUTF8String(out);
    return out;
}

}  // namespace qm
