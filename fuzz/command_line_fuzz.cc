// The command line on any text: Split_CommandLine cuts without losing a byte,
// Parse_CommandLine sets only what it reports as usable, and the headless
// front's own options (the text cut at NUL bytes into arguments) never crash.
#include <cstdint>
#include <string>
#include <vector>

#include "app/cli_args.h"
#include "fuzz_session.h"
#include "settings/command_line.h"
#include "ui/session_settings.h"

// Feeds one input to two parsers. The raw text is split and parsed into an in-memory session, then
// the same text, cut at NUL bytes, goes to parseCliArgs as an argument list. Each require states a
// property that must hold for all input, so a broken one aborts with the input saved.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qm;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> pieces = Split_CommandLine(text);
    fuzz::require(!pieces.empty(), "no pieces");
    if (!text.starts_with(" -")) {
        std::string joined = pieces[0];
        // The cut drops the " -" in front of each later piece, so it is put back here: pieces "x"
        // and "if f" give "x -if f".
        for (size_t i = 1; i < pieces.size(); ++i) joined += " -" + pieces[i];
        fuzz::require(joined == text, "the pieces do not make the text again");
    } else {
        fuzz::require(pieces[0] == text, "a text starting \" -\" is not whole in piece 0");
    }

    fuzz::FuzzSession f;
    f.disk.addFile("/data/a.dat", "x");
    // A marker value: if it changes although the text has no "dy", the parser set a delay nobody
    // asked for.
    f.s.startUp.StartDelay = 123;
    const std::vector<std::string> problems = Parse_CommandLine(f.s, pieces, "/data");
    if (f.s.startUp.CommandLine_SET)
        fuzz::require(!f.s.startUp.gInitFile.empty(), "-if set with no name");
    if (!f.s.startUp.CommandLine_SET)
        fuzz::require(f.s.startUp.gInitFile.empty(), "a name without -if");
    if (text.find("dy") == std::string::npos)
        fuzz::require(f.s.startUp.StartDelay == 123, "a delay without -dy");

    std::vector<std::string> args;
    size_t from = 0;
    for (size_t p = text.find('\0'); p != std::string::npos; p = text.find('\0', from)) {
        args.push_back(text.substr(from, p - from));
        from = p + 1;
    }
    // Text ending in NUL adds no empty last argument, though two NULs in a row do give an empty
    // one between them. Empty input gives no arguments, the noArguments case.
    if (from < text.size()) args.push_back(text.substr(from));
    const CliArgs cli = parseCliArgs(args);
    fuzz::require(cli.jobs >= 0 && cli.jobs <= 1024, "jobs out of range");
    fuzz::require(cli.noArguments == args.empty(), "noArguments wrong");
    return 0;
}
