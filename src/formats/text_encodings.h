#pragma once
// UTF-8 text written in the other encodings that documents come in, through
// ICU: UTF-16 of either byte order and Windows-1252.
#include <optional>
#include <string>
#include <string_view>

struct UConverter;  // ICU's

namespace qm {

// The UTF-16 code units of valid UTF-8 text, two bytes each, no byte-order
// mark; nothing for text that is no valid UTF-8.
std::optional<std::string> utf8ToUtf16(std::string_view utf8, bool bigEndian);

// UTF-16 code units (two bytes each, no byte-order mark) as UTF-8; nothing
// when they are no valid UTF-16 (an odd byte count, a lone surrogate).
std::optional<std::string> utf16ToUtf8(std::string_view utf16, bool bigEndian);

// The text in Windows-1252; nothing when a character has no code there (or
// the text is no valid UTF-8).
std::optional<std::string> utf8InWindows1252(std::string_view utf8);

// The same for many texts, with one converter: a list of many rows is
// written over in a few milliseconds.
class Windows1252Writer {
  public:
    Windows1252Writer();
    ~Windows1252Writer();
    Windows1252Writer(const Windows1252Writer&) = delete;
    Windows1252Writer& operator=(const Windows1252Writer&) = delete;
    std::optional<std::string> operator()(std::string_view utf8);

  private:
    ::UConverter* cnv_ = nullptr;
};

// Unicode NFD of valid UTF-8 text; nothing for text that is no valid UTF-8.
std::optional<std::string> utf8ToNfd(std::string_view utf8);

}  // namespace qm
