/*
 * Turns the settings file into a Settings value and back. Reading checks the path, collects the
 * raw lines and then interprets them by their position; writing builds the whole text in memory in
 * that same order and replaces the file only when every line is within the reader's limit. The
 * line order in settingsFrom and WriteInitFile must therefore change together.
 */
#include "settings/settings_file.h"

#include <errno.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/disk.h"
#include "run/path_helpers.h"
#include "settings/line_reader.h"
#include "settings/text_lines.h"
#include "settings/wildcard.h"

namespace qm {

namespace {

// The number at the start of a text (blanks before it allowed): sign, digits,
// a decimal point and an exponent; 0 when the text begins with none.
double leadingNumber(std::string_view text) {
    // The sign is taken by hand because std::from_chars accepts no "+". The scan then marks how
    // much of the text is a number: "1.5e1x" gives 15.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t begin = i;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // A sign or a point without any digit is no number.
    if (mantissa == 0) return 0;
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent counts only when it has digits: "2e" and "2e+" both read as 2.
        if (digits() > 0) end = i;
    }
    double value = 0;
    // A number outside the range of double leaves value at 0, since from_chars stores nothing
    // then.
    std::from_chars(text.data() + begin, text.data() + end, value);
    return negative ? -value : value;
}

// Rounds to the nearest whole number, a half to the even neighbour.
double roundHalfEven(double x) {
    // 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2: on a tie, down is kept when it is even.
    const double down = std::floor(x);
    const double rest = x - down;
    if (rest < 0.5) return down;
    if (rest > 0.5) return down + 1;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

int loggingValue(std::string_view value) {
    const double rounded = roundHalfEven(leadingNumber(value));
    // Tested before the cast, as converting a double that int can't hold is undefined. "2.5"
    // rounds to 2 and is kept; "2.6" rounds to 3 and reads as 0.
    const bool inRange = std::isfinite(rounded) && rounded >= 0 && rounded <= 2;
    return inRange ? int(rounded) : 0;
}

uint8_t wildcardCode(std::string_view value) {
    if (value.empty()) return 0;
    const auto b = static_cast<unsigned char>(value[0]);
    return isWildcardByte(b) ? uint8_t(b) : 0;
}

// The lines of a settings file, up to the empty line that ends its extension
// list (the rest is never read); the error when it can't be read or holds a
// line longer than kMaxLineBytes.
Result<std::vector<std::string>> readSettingsLines(Disk& disk, const std::string& path) {
    auto reader = LineReader::open(disk, path);
    if (!reader) return reader.error();
    std::vector<std::string> lines;
    for (std::string line;;) {
        const Result<bool> more = reader->next(line);
        if (!more) return more.error();
        if (!*more) break;
        const bool endsTheList = lines.size() >= 6 && line.empty();
        lines.push_back(std::move(line));
        if (endsTheList) break;
    }
    return lines;
}

Settings settingsFrom(const std::vector<std::string>& lines) {
    // n counts from 1, as the lines of the file do; a line past the end reads as empty.
    auto line = [&](size_t n) {
        return n <= lines.size() ? std::string_view(lines[n - 1]) : std::string_view();
    };
    Settings out;
    // The size is tested so that a line that isn't there stays nullopt, while an empty one becomes
    // an empty string.
    if (lines.size() >= 1) out.source = fromAnsiBytes(line(1));
    if (lines.size() >= 2) out.target = fromAnsiBytes(line(2));
    if (lines.size() >= 3) out.listFile = fromAnsiBytes(line(3));
    out.logging = loggingValue(afterFirstEquals(line(4)));
    out.separator = fromAnsiBytes(afterFirstEquals(line(5)));
    out.joker = wildcardCode(afterFirstEquals(line(6)));
    for (size_t n = 7; n <= lines.size() && !lines[n - 1].empty(); ++n) {
        const std::string entry = fromAnsiBytes(line(n));
        // "1txt" gives "txt" marked, "0doc" gives "doc" unmarked. The first character goes
        // whatever it is.
        out.extensions.push_back({std::string(withoutFirstCharacter(entry)), entry[0] != '0'});
    }
    return out;
}

}  // namespace

SettingsRead ReadInitFile(Disk& disk, const std::string& path) {
    SettingsRead out;
    if (!Check_File(disk, path)) {
        const FileKind kind = disk.stat(path).kind;
        out.settings = kind == FileKind::Missing  ? ioErrorFromErrno(ENOENT)
                       : kind == FileKind::Folder ? ioErrorFromErrno(EISDIR)
                                                  : notRegularError();
        return out;
    }
    out.found = true;
    Result<std::vector<std::string>> lines = readSettingsLines(disk, path);
    if (lines) {
        out.settings = settingsFrom(*lines);
    } else {
        out.settings = lines.error();
    }
    return out;
}

Status WriteInitFile(Disk& disk, const std::string& path, const Settings& settings) {
    std::string out;
    size_t lineCount = 0;
    Status refused;
    auto put = [&](std::string_view text) {
        // The limit is tested on the converted bytes, since those are what the reader will count.
        const std::string bytes = toAnsiBytes(text);
        ++lineCount;
        // refused is true as long as nothing was refused, so the first line that is too long is
        // the one reported.
        if (bytes.size() > kMaxLineBytes && refused)
            refused = lineTooLong("line", lineCount, bytes);
        out += bytes;
        out += "\r\n";
    };
    // An unset field is still written, as an empty line, to keep the later lines at their numbers;
    // it reads back as an empty string.
    put(settings.source.value_or(std::string()));
    put(settings.target.value_or(std::string()));
    put(settings.listFile.value_or(std::string()));
    put("log=" + std::to_string(settings.logging));
    put("sep=" + settings.separator);
    // A joker of 0 is written as a NUL byte, which wildcardCode turns back into 0.
    put("jok=" + std::string(1, char(settings.joker)));
    for (const ExtensionEntry& e : settings.extensions) put((e.marked ? "1" : "0") + e.text);
    // A file the reader would refuse is not written: the old one stays.
    if (!refused) return refused;
    return replaceFileContents(disk, path, out);
}

}  // namespace qm
