#include "settings/settings_file.h"

#include <errno.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/disk.h"
#include "run/main_window_logic.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/run_log.h"
#include "run/session.h"
#include "settings/line_reader.h"
#include "settings/text_lines.h"
#include "ui/options/extension_list.h"
#include "ui/options/options_dialog.h"
#include "ui/replacements/editor_commands.h"
#include "ui/replacements/list_commands.h"
#include "ui/replacements/list_file.h"

namespace qm {

namespace {

constexpr const char* kTwelveBlanks = "            ";

void increment16(int16_t& n) {
    if (n < std::numeric_limits<int16_t>::max()) ++n;
}

// The number at the start of a text (blanks before it allowed): sign, digits,
// a decimal point and an exponent; 0 when the text begins with none.
double leadingNumber(std::string_view text) {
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
    if (mantissa == 0) return 0;
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() > 0) end = i;
    }
    double value = 0;
    std::from_chars(text.data() + begin, text.data() + end, value);
    return negative ? -value : value;
}

// Rounds to the nearest whole number, a half to the even neighbour.
double roundHalfEven(double x) {
    const double down = std::floor(x);
    const double rest = x - down;
    if (rest < 0.5) return down;
    if (rest > 0.5) return down + 1;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

void readLogLine(Session& s, std::string_view value) {
    const double rounded = roundHalfEven(leadingNumber(value));
    const bool inRange = std::isfinite(rounded) && std::fabs(rounded) < 1e15;
    if (!inRange || !s.chkLoggen.set(int64_t(rounded))) (void)s.chkLoggen.set(0);
    chkLoggen_Click(s);
    s.LogStatus = s.chkLoggen.checked() ? "Logging: enabled" : "Logging: disabled";
}

uint8_t wildcardCode(std::string_view value) {
    if (value.empty()) return 0;
    const auto b = static_cast<unsigned char>(value[0]);
    return b >= 1 && b <= 127 && b != '\r' && b != '\n' ? uint8_t(b) : 0;
}

// Ends start-up: the settings file named on the command line is not usable.
std::string endWith(Session& s, const std::string& text) {
    s.Log_SET = true;
    gLog(s, text);
    s.Beeindigd = true;
    s.ReadingInitFile = false;
    return text;
}

// ": <what went wrong>", or nothing when the error says nothing.
std::string because(const IoError& e) {
    return e.what.empty() ? std::string() : ": " + e.what;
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

}  // namespace

std::string initFilePath(const Session& s) {
    return Normaliseer(joinPath(s.io.dataFolder, "Init.dat", s.io.paths), s.io.paths, false);
}

std::string ReadInitFile(Session& s) {
    s.ReadingInitFile = true;
    std::string path;
    if (s.CommandLine_SET) {
        path = s.gInitFile;
        if (!Check_File(s.disk(), path)) {
            const FileKind kind = s.disk().stat(path).kind;
            if (kind == FileKind::Missing)
                return endWith(s, "Initialisatiebestand bestaat niet: " + path);
            const IoError e =
                kind == FileKind::Folder ? ioErrorFromErrno(EISDIR) : notRegularError();
            return endWith(s, "Initialisatiebestand kan niet worden gelezen: " + path + because(e));
        }
    } else {
        path = initFilePath(s);
        if (!Check_File(s.disk(), path)) {
            s.ReadingInitFile = false;
            return {};
        }
    }
    Result<std::vector<std::string>> read = readSettingsLines(s.disk(), path);
    if (s.CommandLine_SET) {
        if (!read) {
            return endWith(
                s, "Initialisatiebestand kan niet worden gelezen: " + path + because(read.error()));
        }
        s.InitFile_SET = true;
    } else if (!read && isLineTooLong(read.error())) {
        messageBox(s, path + "\r\n" + read.error().what + "\r\nThe settings were not read.",
                   Buttons::Ok, Icon::Critical);
    }
    // A file that can't be read reads as one without lines.
    const std::vector<std::string> lines =
        read ? std::move(read.value()) : std::vector<std::string>();
    auto line = [&](size_t n) {
        return n <= lines.size() ? std::string_view(lines[n - 1]) : std::string_view();
    };

    if (lines.size() >= 1) setPathField(s, Field::Source, fromAnsiBytes(line(1)));
    if (lines.size() >= 2) setPathField(s, Field::Target, fromAnsiBytes(line(2)));
    if (lines.size() >= 3) s.SubstitutieFile = fromAnsiBytes(line(3));
    readLogLine(s, afterFirstEquals(line(4)));
    s.gSeparator = fromAnsiBytes(afterFirstEquals(line(5)));
    s.gJoker = wildcardCode(afterFirstEquals(line(6)));

    if (Check_File(s.disk(), s.SubstitutieFile)) {
        if (Status imported = ImportReplacementList(s, s.SubstitutieFile); !imported) {
            // An unattended run never makes copies without the list it names.
            if (s.CommandLine_SET) {
                return endWith(s, "Substitutiebestand kan niet worden gelezen: " +
                                      s.SubstitutieFile + because(imported.error()));
            }
            std::string text = kListNotRead + s.SubstitutieFile;
            if (!imported.error().what.empty()) text += "\r\n" + imported.error().what;
            messageBox(s, text, Buttons::Ok, Icon::Critical);
        }
        cmdOK_Click(s);
    }

    s.view().setLabel(Label::Files, kTwelveBlanks);

    bool captionGrew = false;
    for (size_t n = 7; n <= lines.size() && !lines[n - 1].empty(); ++n) {
        const std::string entry = fromAnsiBytes(line(n));
        ExtensionEntry e{std::string(withoutFirstCharacter(entry)), entry[0] != '0'};
        if (e.marked) {
            increment16(s.N_Extension_Selected);
            s.lblExtensions += e.text;
            captionGrew = true;
        }
        increment16(s.N_Extension_Total);
        s.extensions.push_back(std::move(e));
    }
    if (captionGrew) s.view().setLabel(Label::Extensions, s.lblExtensions);
    updateListBoxCount(s);
    s.ReadingInitFile = false;
    return {};
}

Status WriteInitFile(Session& s) {
    if (s.gSeparator.empty()) s.gSeparator.assign(1, '|');
    if (s.Beeindigd) return {};
    std::string out;
    size_t lineCount = 0;
    Status refused;
    auto put = [&](std::string_view text) {
        const std::string bytes = toAnsiBytes(text);
        ++lineCount;
        if (bytes.size() > kMaxLineBytes && refused)
            refused = lineTooLong("line", lineCount, bytes);
        out += bytes;
        out += "\r\n";
    };
    put(s.sourcePath);
    put(s.targetPath);
    put(s.SubstitutieFile);
    put("log=" + std::to_string(s.chkLoggen.value()));
    put("sep=" + s.gSeparator);
    put("jok=" + std::string(1, char(s.gJoker)));
    for (const ExtensionEntry& e : s.extensions) put((e.marked ? "1" : "0") + e.text);
    // A file the reader would refuse is not written: the old one stays.
    if (!refused) return refused;
    return replaceFileContents(s.disk(), initFilePath(s), out);
}

}  // namespace qm
