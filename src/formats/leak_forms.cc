#include "formats/leak_forms.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "formats/leak_fold.h"

namespace qm {

namespace {

std::string utf16Bytes(const icu::UnicodeString& text, bool bigEndian) {
    std::string out;
    out.reserve(size_t(text.length()) * 2);
    for (int32_t i = 0; i < text.length(); ++i) {
        char16_t u = text.charAt(i);
        char low = char(u & 0xFF), high = char(u >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// The text in Windows-1252, or nothing when a character has no code there.
std::optional<std::string> toWindows1252(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open("windows-1252", &status));
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setFallback(cnv.get(), false);
    ucnv_setFromUCallBack(cnv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out(size_t(text.length()) + 8, '\0');
    int32_t length = ucnv_fromUChars(cnv.get(), out.data(), int32_t(out.size()), text.getBuffer(),
                                     text.length(), &status);
    if (U_FAILURE(status) || size_t(length) > out.size()) return std::nullopt;
    out.resize(size_t(length));
    return out;
}

std::optional<std::string> toNfd(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString normal = nfd->normalize(text, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    normal.toUTF8String(out);
    return out;
}

void addNeedle(std::vector<LeakNeedle>& out, size_t rowStart, uint32_t row, LeakForm form,
               std::string bytes, LeakMatch match = LeakMatch::Bytes) {
    LeakNeedle needle{row, form, std::move(bytes), match};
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

std::string_view leakSearchText(const LeakRow& row) {
    std::string_view text = row.left;
    if (!row.wildcard) return text;
    size_t at = text.find(row.wildcardByte);
    if (at == std::string_view::npos) return text;
    return at >= kMinLeakPrefix ? text.substr(0, at) : std::string_view();
}

std::vector<LeakNeedle> leakNeedles(const std::vector<LeakRow>& rows) {
    std::vector<LeakNeedle> out;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string_view text = leakSearchText(rows[r]);
        if (text.empty()) continue;
        uint32_t row = uint32_t(r + 1);
        size_t start = out.size();
        // Added from the most exact form on, so a later equal one is the one dropped.
        addNeedle(out, start, row, LeakForm::Exact, std::string(text));
        if (!isValidUtf8(text)) {
            std::string lower(text);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
            addNeedle(out, start, row, LeakForm::Case, lower, LeakMatch::AsciiCase);
            continue;
        }
        icu::UnicodeString unicode =
            icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
        std::optional<std::string> nfd = toNfd(unicode);
        if (nfd) addNeedle(out, start, row, LeakForm::Nfd, *nfd);
        addNeedle(out, start, row, LeakForm::Case, foldCaseUtf8(text), LeakMatch::Folded);
        if (nfd) addNeedle(out, start, row, LeakForm::Case, foldCaseUtf8(*nfd), LeakMatch::Folded);
        if (std::optional<std::string> cp1252 = toWindows1252(unicode))
            addNeedle(out, start, row, LeakForm::Cp1252, *cp1252);
        addNeedle(out, start, row, LeakForm::Utf16le, utf16Bytes(unicode, false));
        addNeedle(out, start, row, LeakForm::Utf16be, utf16Bytes(unicode, true));
    }
    return out;
}

}  // namespace qm
