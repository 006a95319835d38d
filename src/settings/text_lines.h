#pragma once
// The character arithmetic of the readers of the program's text files (Init.dat,
// the replacement list); the lines themselves come from LineReader.
#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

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
