#include "settings/text_lines.h"

namespace qm {

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.push_back(text.substr(from, i - from));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        from = i + 1;
    }
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

size_t characterCount(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if (!isContinuation(c)) ++n;
    return n;
}

std::string_view withoutFirstCharacter(std::string_view text) {
    if (text.empty()) return text;
    size_t i = 1;
    while (i < text.size() && isContinuation(text[i])) ++i;
    return text.substr(i);
}

std::string_view withoutLastCharacters(std::string_view text, size_t n) {
    if (characterCount(text) < n) return text;
    size_t end = text.size();
    for (size_t k = 0; k < n; ++k) {
        while (end > 0 && isContinuation(text[end - 1])) --end;
        if (end > 0) --end;
    }
    return text.substr(0, end);
}

std::string_view afterFirstEquals(std::string_view line) {
    const size_t p = line.find('=');
    return p == std::string_view::npos ? line : line.substr(p + 1);
}

}  // namespace qm
