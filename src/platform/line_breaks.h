#pragma once
// The program's texts break their lines with CR LF (message boxes, the log);
// a terminal or a log line wants them otherwise.
#include <string>
#include <string_view>

namespace qm {

// The text with each CR LF replaced by `with`; a lone CR or LF stays.
inline std::string replaceCrLf(std::string_view text, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += with;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace qm
