#pragma once
// A matcher for the tests: fixed texts replaced by others, the first row
// that matches at a position winning, matching going on after its bytes.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formats/text_edit.h"

namespace qm::testing {

using Rows = std::vector<std::pair<std::string, std::string>>;

inline TextMatcher replacing(Rows rows) {
    return [rows = std::move(rows)](std::string_view text) {
        std::vector<TextEdit> edits;
        for (size_t at = 0; at < text.size();) {
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
                return !r.first.empty() && text.substr(at, r.first.size()) == r.first;
            });
            if (row == rows.end()) {
                ++at;
                continue;
            }
            edits.push_back({at, row->first.size(), row->second});
            at += row->first.size();
        }
        return edits;
    };
}

}  // namespace qm::testing
