/*
 * Steps through text by characterLength, so that cuts fall between characters and not inside a
 * UTF-8 sequence; the views returned point into the caller's text and own nothing.
 */
#include "settings/text_lines.h"

#include <vector>

#include "platform/codepage.h"

namespace qm {

size_t characterCount(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += characterLength(text, i)) ++n;
    return n;
}

std::string_view withoutFirstCharacter(std::string_view text) {
    if (text.empty()) return text;
    return text.substr(characterLength(text, 0));
}

std::string_view withoutLastCharacters(std::string_view text, size_t n) {
    if (n == 0) return text;
    // Where each of the last n characters begins, oldest first, in a ring.
    std::vector<size_t> starts(n);
    // With "abcde" and n = 2 the ring ends as {4, 3} and count as 5; slot 5 % 2 = 1 holds the
    // oldest start, 3, which leaves "abc".
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += characterLength(text, i)) starts[count++ % n] = i;
    if (count < n) return text;
    return text.substr(0, starts[count % n]);
}

std::string_view afterFirstEquals(std::string_view line) {
    const size_t p = line.find('=');
    return p == std::string_view::npos ? line : line.substr(p + 1);
}

}  // namespace qm
