#pragma once
// The replacement list written in the encoding a file is in, so that a file
// in UTF-16 or Windows-1252 is matched with the same rows as a UTF-8 one. Row
// numbers stay those of the list.
#include <cstdint>
#include <string_view>

#include "core/replacement_table.h"

namespace qm {

enum class TextEncoding { Utf8, Utf16le, Utf16be, Windows1252 };
// "utf-8", "utf-16le", "utf-16be", "windows-1252"
const char* encodingName(TextEncoding encoding);

// The table for the rows in that encoding. "[CRLF]" is CR LF in it. A text
// that Windows-1252 can't hold keeps its UTF-8 bytes. In UTF-16 a row whose
// left text holds the wildcard is left empty (it never matches): the
// wildcard stands for bytes, not for UTF-16 code units.
ReplacementTable encodedTable(const ReplacementRows& rows, uint8_t joker, TextEncoding encoding);

// Whether some row's text is written differently in Windows-1252 than in
// UTF-8: without one, a file need not be looked at for its encoding.
bool differsInWindows1252(const ReplacementRows& rows);

// The encoding of a file that starts with head: UTF-16 by its byte-order
// mark, else UTF-8 (the caller decides Windows-1252 for a file that is no
// valid UTF-8).
TextEncoding encodingByMark(std::string_view head);

}  // namespace qm
