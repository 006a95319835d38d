#pragma once
// Text to bytes and back. Texts inside the program are byte strings, UTF-8 as
// far as they are text at all; the "ANSI code page" is UTF-8 on POSIX systems
// whatever the locale, so every front and every locale give the same bytes.
// A path or a list row may hold bytes that are no UTF-8 (a name made under
// another code page): those are kept as they are, never replaced, and only the
// display form shows a stand-in for them. Windows-1252 is there where a
// single-byte page is needed.
#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// The program's text as the bytes of the ANSI code page, and back. On POSIX
// both keep every byte: valid UTF-8 and bytes that are no UTF-8 alike.
std::string toAnsiBytes(std::string_view text);
std::string fromAnsiBytes(std::string_view bytes);

// The text as it may be shown (captions, messages, a terminal): valid UTF-8
// kept, every byte that begins no valid sequence shown as '?'. Never used for
// a path or a text that is written back.
std::string displayText(std::string_view text);

// The length in bytes of the character at text[at] (at < text.size()): a valid
// UTF-8 sequence counts as one character, and so does every byte that begins
// none (a stray continuation, a Latin-1 byte, a sequence cut short).
size_t characterLength(std::string_view text, size_t at);

// The UTF-8 bytes of one code point (at most U+10FFFF) appended to out.
void appendUtf8(std::string& out, char32_t cp);

// Windows-1252: characters without a code become '?' (63).
std::string utf8ToWindows1252(std::string_view text);
std::string windows1252ToUtf8(std::string_view bytes);

}  // namespace qm
