// The settings reader on any bytes, from the data folder or named on the
// command line: no crash, and what it read, written and read again in a fresh
// session, gives the same settings.
#include <cstdint>
#include <string>

#include "app/start_up.h"
#include "fuzz_session.h"
#include "settings/settings_file.h"
#include "ui/session_settings.h"

namespace {

struct Values {
    std::string source, target, list, separator;
    int log = 0;
    uint8_t joker = 0;
    std::vector<qm::ExtensionEntry> extensions;
    bool operator==(const Values&) const = default;
};

Values settingsOf(const qm::Session& s) {
    return {s.main.sourcePath,  s.main.targetPath,        s.editor.SubstitutieFile,
            s.lists.gSeparator, s.main.chkLoggen.value(), s.lists.gJoker,
            s.lists.extensions};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qm;
    if (size == 0) return 0;
    const bool commandLine = (data[0] & 1) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    fuzz::FuzzSession first;
    first.disk.addFile("/list.txt", "Jan|X\r\nPiet|Y||\r\n");
    if (commandLine) {
        first.disk.addFile("/run.dat", bytes);
        first.s.startUp.CommandLine_SET = true;
        first.s.startUp.gInitFile = "/run.dat";
    } else {
        first.disk.addFile("/data/Init.dat", bytes);
    }
    const std::string ended = applyInitFile(first.s, first.options);
    fuzz::require(!first.s.startUp.ReadingInitFile, "still reading after the reader returned");
    // Only a line over 64 KB makes a readable settings file end the program,
    // or, for an unattended run, a list that can't be read or holds no rows.
    if (first.s.Beeindigd) {
        const bool listRefused =
            commandLine && (ended.rfind("Substitutiebestand kan niet worden gelezen: ", 0) == 0 ||
                            ended.find(" holds no rows: nothing was made") != std::string::npos);
        fuzz::require(
            listRefused || ended.find(" is longer than 65536 bytes: ") != std::string::npos,
            "a readable settings file ended the program");
        return 0;
    }
    fuzz::require(
        first.s.lists.gJoker == 0 || (first.s.lists.gJoker <= 127 && first.s.lists.gJoker != '\r' &&
                                      first.s.lists.gJoker != '\n'),
        "a wildcard that is no wildcard");
    fuzz::require(first.s.main.chkLoggen.value() >= 0 && first.s.main.chkLoggen.value() <= 2,
                  "a check box value out of range");

    first.s.startUp.CommandLine_SET = false;
    fuzz::require(bool(WriteInitFile(first.s)), "the settings could not be written");
    const Values written = settingsOf(first.s);

    fuzz::FuzzSession second;
    second.disk.addFile("/list.txt", "Jan|X\r\nPiet|Y||\r\n");
    second.disk.addFile("/data/Init.dat", first.disk.contents("/data/Init.dat"));
    applyInitFile(second.s, second.options);
    const Values reread = settingsOf(second.s);
    if (!(reread == written)) fuzz::fail("written settings read back differently");
    return 0;
}
