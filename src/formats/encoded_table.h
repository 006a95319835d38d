#pragma once
// The encodings text files come in, and the replacement list for a file in
// Windows-1252, so that it is matched with the same rows as a UTF-8 one.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/replacement_table.h"

namespace qm {

enum class TextEncoding { Utf8, Utf16le, Utf16be, Windows1252 };
// "utf-8", "utf-16le", "utf-16be", "windows-1252"
const char* encodingName(TextEncoding encoding);

// The table for a file that is no valid UTF-8: each row twice, first written
// in Windows-1252 ("[CRLF]" as CR LF; a text it can't hold keeps its UTF-8
// bytes), then as it is, so that a name kept in UTF-8 in such a file (a file
// of mixed encodings, or one cut in the middle of a character) is still
// found. Rows 2i and 2i + 1 are row i of the list, so the lowest row still
// wins.
ReplacementTable windows1252Table(const ReplacementRows& rows, uint8_t joker);

// Hits per row of windows1252Table's rows, folded onto the list's rows.
std::vector<uint64_t> foldWindows1252Rows(const std::vector<uint64_t>& hits);

// Whether some row's text is written differently in Windows-1252 than in
// UTF-8: without one, a file need not be looked at for its encoding.
bool differsInWindows1252(const ReplacementRows& rows);

// The encoding of a file that starts with head: UTF-16 by its byte-order
// mark, else UTF-8 (the caller decides Windows-1252 for a file that is no
// valid UTF-8).
TextEncoding encodingByMark(std::string_view head);

}  // namespace qm
