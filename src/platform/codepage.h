#pragma once
// Text to bytes and back. Texts inside the program are UTF-8; the "ANSI code
// page" is UTF-8 on POSIX systems whatever the locale, so every front and every
// locale give the same bytes. Windows-1252 is there where a single-byte page is needed.
#include <string>
#include <string_view>

namespace qm {

// The program's text as the bytes of the ANSI code page. On POSIX the bytes of
// valid UTF-8 are kept; a byte that is not part of a valid sequence becomes '?'.
std::string toAnsiBytes(std::string_view text);
// Bytes of the ANSI code page as program text (the inverse; invalid bytes become '?').
std::string fromAnsiBytes(std::string_view bytes);

// Windows-1252: characters without a code become '?' (63).
std::string utf8ToWindows1252(std::string_view text);
std::string windows1252ToUtf8(std::string_view bytes);

}  // namespace qm
