#include "formats/encoded_table.h"

#include "formats/text_encodings.h"

namespace qm {
namespace {

// A text of the list in the encoding; nothing when it can't be written so.
std::optional<std::string> encoded(std::string_view text, TextEncoding encoding) {
    const std::string bytes = Convert_CRLF(text);
    switch (encoding) {
        case TextEncoding::Utf8:
            return bytes;
        case TextEncoding::Utf16le:
            return utf8ToUtf16(bytes, false);
        case TextEncoding::Utf16be:
            return utf8ToUtf16(bytes, true);
        case TextEncoding::Windows1252:
            return utf8InWindows1252(bytes);
    }
    return std::nullopt;
}

bool isUtf16(TextEncoding e) {
    return e == TextEncoding::Utf16le || e == TextEncoding::Utf16be;
}

}  // namespace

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

ReplacementTable encodedTable(const ReplacementRows& rows, uint8_t joker, TextEncoding encoding) {
    ReplacementTable table;
    if (encoding == TextEncoding::Utf8) {
        ApplyRows(table, rows, joker);
        return table;
    }
    const std::string wildcard = joker == 0 ? std::string() : std::string(1, char(joker));
    ReplacementRows out;
    out.reserve(rows.size());
    for (const ReplacementRow& row : rows) {
        ReplacementRow e;
        const bool wild = !wildcard.empty() && row.left.find(wildcard) != std::string::npos;
        if (isUtf16(encoding) && wild) {
            out.push_back({});  // keeps its number, matches nothing
            continue;
        }
        // A text that can't be written in the encoding stays as it is: in
        // Windows-1252 its UTF-8 bytes; in UTF-16 (no valid UTF-8) nothing of it
        // could be found.
        auto left = encoded(row.left, encoding);
        auto right = encoded(row.right, encoding);
        if (isUtf16(encoding) && (!left || !right)) {
            out.push_back({});
            continue;
        }
        e.left = left ? *left : Convert_CRLF(row.left);
        e.right = right ? *right : Convert_CRLF(row.right);
        out.push_back(std::move(e));
    }
    ApplyRows(table, out, isUtf16(encoding) ? 0 : joker);
    return table;
}

bool differsInWindows1252(const ReplacementRows& rows) {
    for (const ReplacementRow& row : rows)
        for (const std::string* text : {&row.left, &row.right})
            for (unsigned char c : *text)
                if (c >= 0x80) return true;
    return false;
}

TextEncoding encodingByMark(std::string_view head) {
    if (head.size() >= 2 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE)
        return TextEncoding::Utf16le;
    if (head.size() >= 2 && uint8_t(head[0]) == 0xFE && uint8_t(head[1]) == 0xFF)
        return TextEncoding::Utf16be;
    return TextEncoding::Utf8;
}

}  // namespace qm
