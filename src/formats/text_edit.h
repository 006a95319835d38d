#pragma once
// What the caller's matcher gives back for one text: the replacements to make.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Replace `length` bytes at `offset` of the UTF-8 text the matcher was given
// by `text`.
struct TextEdit {
    uint64_t offset = 0;
    uint64_t length = 0;
    std::string text;
};

// Given one text (a paragraph, a shared string, a property), returns its
// edits in rising order of offset, none overlapping another.
using TextMatcher = std::function<std::vector<TextEdit>(std::string_view text)>;

}  // namespace qm
