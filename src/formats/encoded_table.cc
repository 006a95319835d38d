/*
 * Builds a replacement table that holds every row in two spellings, folds the hit counts of such a
 * table back onto the list's rows, and tells UTF-16 by its byte-order mark. The order in which the
 * pairs are pushed is what the folding's division by two rests on, so the two must change
 * together.
 */
#include "formats/encoded_table.h"

#include "formats/text_encodings.h"

namespace qm {

const char* encodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return "utf-8";
        case TextEncoding::Utf16le:
            return "utf-16le";
        case TextEncoding::Utf16be:
            return "utf-16be";
        case TextEncoding::Windows1252:
            return "windows-1252";
    }
    return "";
}

ReplacementTable windows1252Table(const ReplacementRows& rows, uint8_t joker) {
    ReplacementRows both;
    both.reserve(rows.size() * 2);
    Windows1252Writer inWindows1252;
    for (const ReplacementRow& row : rows) {
        ReplacementRow ansi;
        const std::string left = Convert_CRLF(row.left), right = Convert_CRLF(row.right);
        // Each side falls back on its own, so a row may pair a left in Windows-1252 with a right
        // still in UTF-8.
        ansi.left = inWindows1252(left).value_or(left);
        ansi.right = inWindows1252(right).value_or(right);
        both.push_back(std::move(ansi));
        both.push_back(row);
    }
    ReplacementTable table;
    ApplyRows(table, both, joker);
    return table;
}

std::vector<uint64_t> foldWindows1252Rows(const std::vector<uint64_t>& hits) {
    // Rounded up so that an odd count keeps its last hit: 5 counts give 3 sums, the last from
    // hits[4] alone.
    std::vector<uint64_t> out((hits.size() + 1) / 2, 0);
    for (size_t i = 0; i < hits.size(); ++i) out[i / 2] += hits[i];
    return out;
}

bool differsInWindows1252(const ReplacementRows& rows) {
    for (const ReplacementRow& row : rows)
        for (const std::string* text : {&row.left, &row.right})
            for (unsigned char c : *text)
                if (c >= 0x80) return true;
    return false;
}

TextEncoding encodingByMark(std::string_view head) {
    // The size comes first, so a shorter head is not read past its end.
    if (head.size() >= 2 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE)
        return TextEncoding::Utf16le;
    if (head.size() >= 2 && uint8_t(head[0]) == 0xFE && uint8_t(head[1]) == 0xFF)
        return TextEncoding::Utf16be;
    return TextEncoding::Utf8;
}

}  // namespace qm
