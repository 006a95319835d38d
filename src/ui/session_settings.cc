/*
 * Moves settings between the session and the settings layer, and picks start-up values out of the
 * command line and the environment. Saving fills in the separator, gathers the values into a
 * Settings and writes that to Init.dat; the readers put what they find into s.startUp.
 */
#include "ui/session_settings.h"

#include "run/path_helpers.h"
#include "settings/command_line.h"
#include "ui/session.h"

namespace qm {

std::string initFilePath(const Session& s) {
    return Normaliseer(joinPath(s.io.dataFolder, "Init.dat", s.io.paths), s.io.paths, false);
}

Settings currentSettings(const Session& s) {
    Settings out;
    out.source = s.main.sourcePath;
    out.target = s.main.targetPath;
    out.listFile = s.editor.SubstitutieFile;
    out.logging = s.main.chkLoggen.value();
    out.separator = s.lists.gSeparator;
    out.joker = s.lists.gJoker;
    out.extensions = s.lists.extensions;
    return out;
}

Status WriteInitFile(Session& s) {
    // Done before the ending check and before currentSettings copies the value, so the session
    // holds "|" even when nothing is written.
    if (s.lists.gSeparator.empty()) s.lists.gSeparator.assign(1, '|');
    if (s.Beeindigd) return {};
    return WriteInitFile(s.disk(), initFilePath(s), currentSettings(s));
}

std::vector<std::string> Parse_CommandLine(Session& s, const std::vector<std::string>& pieces,
                                           const std::string& programFolder) {
    CommandLine read = readCommandLine(s.disk(), s.io.paths, pieces, programFolder);
    if (read.initFile) {
        s.startUp.CommandLine_SET = true;
        s.startUp.gInitFile = *read.initFile;
    }
    if (read.startDelay) s.startUp.StartDelay = *read.startDelay;
    return std::move(read.problems);
}

void Read_LocalAppData(Session& s, const Environment& env) {
    static constexpr std::string_view kPrefix = "LOCALAPPDATA=";
    for (const auto& entry : env) {
        // The first matching entry ends the search; without one gLocalAppData keeps its value.
        if (entry.compare(0, kPrefix.size(), kPrefix) == 0) {
            s.startUp.gLocalAppData = entry.substr(kPrefix.size());
            return;
        }
    }
}

void Read_CommonFilesLocation(Session& s, const Environment& env) {
    static constexpr std::string_view kPrefix = "CommonProgramFiles(x86)=";
    std::string value;
    // No break here: of several matching entries the last one counts.
    for (const auto& entry : env)
        if (entry.compare(0, kPrefix.size(), kPrefix) == 0) value = entry.substr(kPrefix.size());
    s.startUp.gCommonFilesLocation.clear();
    // Keeps the text up to and including the second backslash: "C:\Program Files (x86)\Common
    // Files" has them at 2 and 22, which gives "C:\Program Files (x86)\". With fewer than two the
    // location stays empty.
    const size_t first = value.find('\\');
    if (first == std::string::npos) return;
    const size_t second = value.find('\\', first + 1);
    if (second == std::string::npos) return;
    s.startUp.gCommonFilesLocation = value.substr(0, second + 1);
}
}  // namespace qm
