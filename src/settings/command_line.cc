/*
 * Turns the command-line text into an optional settings file and an optional start delay.
 * Split_CommandLine cuts the text into pieces; readCommandLine then goes through them in order
 * and, for each switch it knows, stores a value or adds a line to problems. Names of settings
 * files pass through Resolve_InitFile, which looks in the program's folder first.
 */
#include "settings/command_line.h"

#include <charconv>
#include <cstdint>

#include "run/path_helpers.h"

namespace qm {

namespace {

constexpr std::string_view kPieceSeparator = " -";

// Where the value of a switch begins: after the first `word` in the piece and
// the blank that must follow it.
enum class After { Value, Nothing, NoBlank };
// The piece must already have passed isSwitch for this word, since the result of find is used
// unchecked. For "dy 500" the word ends at 2, where the blank is, and the value is "500".
After valueAfter(const std::string& piece, std::string_view word, std::string* value) {
    const size_t at = piece.find(word) + word.size();
    if (at >= piece.size()) return After::Nothing;
    if (piece[at] != ' ') return After::NoBlank;
    *value = piece.substr(at + 1);
    return value->empty() ? After::Nothing : After::Value;
}

// Both forms occur: the first piece can still have its hyphen, while later pieces lost theirs in
// the cut.
bool isSwitch(const std::string& piece, std::string_view name) {
    const std::string_view p = piece;
    return p.starts_with(name) || (p.starts_with('-') && p.substr(1).starts_with(name));
}

bool parseDelay(std::string_view text, int16_t* out) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    text = text.substr(b, e - b);
    // from_chars takes no plus sign, so one is dropped here. A digit must follow, or "+-5" would
    // pass as -5.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    }
    int16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number outside int16_t, such as 40000, sets ec; a tail, as in "5ms", leaves end short of
    // the text's end.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    *out = value;
    return true;
}

bool isAbsoluteName(std::string_view name, PathStyle style) {
    if (name.empty()) return false;
    if (name[0] == style.separator || (style.windows && name[0] == '/')) return true;
    return style.windows && name.size() >= 2 && name[1] == ':';
}

}  // namespace

std::vector<std::string> Split_CommandLine(std::string_view text) {
    std::vector<size_t> at;
    for (size_t p = text.find(kPieceSeparator); p != std::string_view::npos;
         p = text.find(kPieceSeparator, p + kPieceSeparator.size()))
        at.push_back(p);
    std::vector<std::string> pieces;
    if (at.empty() || at[0] == 0) {
        // A text that starts with " -" is kept whole as piece 0 and cut up again below. Its
        // leading blank keeps isSwitch from matching it, so the first switch isn't read twice.
        pieces.emplace_back(text);
    } else {
        pieces.emplace_back(text.substr(0, at[0]));
    }
    for (size_t i = 0; i < at.size(); ++i) {
        const size_t from = at[i] + kPieceSeparator.size();
        const size_t to = i + 1 < at.size() ? at[i + 1] : text.size();
        pieces.emplace_back(text.substr(from, to - from));
    }
    return pieces;
}

CommandLine readCommandLine(Disk& disk, PathStyle style, const std::vector<std::string>& pieces,
                            const std::string& programFolder) {
    CommandLine out;
    std::vector<std::string>& problems = out.problems;
    for (const std::string& piece : pieces) {
        const bool isIf = isSwitch(piece, "if");
        if (!isIf && !isSwitch(piece, "dy")) continue;
        const std::string_view word = isIf ? "if" : "dy";
        std::string value;
        const After after = valueAfter(piece, word, &value);
        if (after == After::NoBlank) {
            problems.push_back("'" + piece + "': a blank must follow -" + std::string(word));
        } else if (isIf) {
            if (after == After::Nothing) {
                problems.push_back("-if needs the name of a settings file");
                continue;
            }
            out.initFile = Resolve_InitFile(disk, programFolder, value, style);
        } else if (int16_t delay = 0; parseDelay(value, &delay)) {
            out.startDelay = delay;
        } else {
            // A "-dy" with nothing after it ends here too: value is empty then, and parseDelay
            // refuses it.
            problems.push_back(
                "-dy needs a whole number of milliseconds from -32768 to 32767, not '" + value +
                "'");
        }
    }
    return out;
}

std::string Resolve_InitFile(Disk& disk, const std::string& folder, const std::string& name,
                             PathStyle style) {
    if (folder.empty() || isAbsoluteName(name, style)) return name;
    const std::string joined = joinPath(folder, name, style);
    // The name comes back unchanged when the folder has no such file, so a result is no proof that
    // the file exists.
    return Check_File(disk, joined) ? joined : name;
}

}  // namespace qm
