#pragma once
// Lines of the program's text files (Init.dat, the replacement list) and the
// character arithmetic their readers need.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The lines of a text without their ends. CR LF, LF and a lone CR each end a
// line; text after the last line end, if any, is one more line. An empty text
// has no lines.
std::vector<std::string_view> splitLines(std::string_view text);

// Characters, not bytes: a valid UTF-8 sequence counts as one character, and so
// does every byte that begins none (see characterLength).
size_t characterCount(std::string_view text);
// The text without its first character ("" stays "").
std::string_view withoutFirstCharacter(std::string_view text);
// The text without its last n characters; a text of fewer than n characters stays as it is.
std::string_view withoutLastCharacters(std::string_view text, size_t n);

// The text after the first "=", or the whole text when it holds none.
std::string_view afterFirstEquals(std::string_view line);

}  // namespace qm
