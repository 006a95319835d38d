/*
 * Sorts the arguments in one pass: those starting with "--" set fields of the result, the others
 * are kept in order and joined at the end. The first bad option fills error and returns at once,
 * so the other fields are then only partly filled and callers must look at error first.
 */
#include "app/cli_args.h"

#include <charconv>

namespace qm {

CliArgs parseCliArgs(const std::vector<std::string>& args) {
    CliArgs out;
    out.noArguments = args.empty();
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The prefix test leaves single-hyphen switches such as "-if" for the program's own
        // command line.
        if (a.rfind("--", 0) != 0) {
            rest.push_back(a);
            continue;
        }
        if (a == "--help") {
            // Parsing goes on after this, so a bad option later in the list still sets error.
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (a == "--shard" || a.rfind("--shard=", 0) == 0) {
            std::string value;
            if (a == "--shard") {
                if (i + 1 >= args.size()) {
                    out.error = "--shard needs I/N or auto";
                    return out;
                }
                // The next argument is taken whatever it looks like, and the extra step of i keeps
                // the loop from reading it again as an option.
                value = args[++i];
            } else {
                // 8 is the length of "--shard=", so "--shard=2/4" leaves "2/4".
                value = a.substr(8);
            }
            if (value == "auto") {
                out.shardAuto = true;
            } else {
                auto shard = parseShard(value);
                if (!shard) {
                    out.error = shard.error().what;
                    return out;
                }
                out.shard = *shard;
            }
        } else if (a == "--rename-paths") {
            out.renamePaths = true;
        } else if (a == "--dry-run") {
            out.proofs.dryRun = true;
        } else if (a == "--verify") {
            out.proofs.verify = true;
        } else if (a == "--verify-only") {
            out.proofs.verifyOnly = true;
        } else if (a == "--report" || a.rfind("--report=", 0) == 0) {
            if (a == "--report") {
                if (i + 1 >= args.size()) {
                    out.error = "--report needs the name of the report file";
                    return out;
                }
                out.proofs.reportPath = args[++i];
            } else {
                out.proofs.reportPath = a.substr(9);
            }
            // Catches both an empty argument after "--report" and a bare "--report=".
            if (out.proofs.reportPath.empty()) {
                out.error = "--report needs the name of the report file";
                return out;
            }
        } else if (a == "--jobs" || a.rfind("--jobs=", 0) == 0) {
            std::string value;
            if (a == "--jobs") {
                if (i + 1 >= args.size()) {
                    out.error = "--jobs needs a number";
                    return out;
                }
                value = args[++i];
            } else {
                value = a.substr(7);
            }
            int n = 0;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // from_chars stops at the first character that is no digit, so "8x" is caught by p
            // short of the end, "" and a number too big for int by ec, and "-3" or "0" by the
            // range.
            if (ec != std::errc() || p != value.data() + value.size() || n < 1 || n > 1024) {
                out.error = "--jobs needs a whole number from 1 to 1024, not '" + value + "'";
                return out;
            }
            out.jobs = n;
        } else {
            out.error = "unknown option '" + a + "'";
            return out;
        }
    }
    // Tested after the loop so that the order of the options doesn't matter.
    if (out.proofs.dryRun && (out.proofs.verify || out.proofs.verifyOnly)) {
        out.error = "a --dry-run writes no target to check: it can't go with --verify";
        return out;
    }
    for (size_t i = 0; i < rest.size(); ++i) {
        // Argument borders are lost here: "-if", "my list.dat" becomes "-if my list.dat".
        if (i > 0) out.commandLine += ' ';
        out.commandLine += rest[i];
    }
    return out;
}

}  // namespace qm
