#include "app/cli_args.h"

#include <charconv>
#include <optional>

namespace qm {
namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE"; nothing
// when a is not that option. missing: set when the value is not there.
std::optional<std::string> valueOf(const std::vector<std::string>& args, size_t& i,
                                   const std::string& name, bool& missing) {
    const std::string& a = args[i];
    if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
    if (a != name) return std::nullopt;
    if (i + 1 >= args.size()) {
        missing = true;
        return std::string();
    }
    return args[++i];
}

// "" when taken, else the error.
std::string takeJobs(CliArgs& out, const std::string& value) {
    int n = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || p != value.data() + value.size() || n < 1 || n > 1024)
        return "--jobs needs a whole number from 1 to 1024, not '" + value + "'";
    out.jobs = n;
    return {};
}

std::string takeShard(CliArgs& out, const std::string& value) {
    if (value == "auto") {
        out.shardAuto = true;
        return {};
    }
    auto shard = parseShard(value);
    if (!shard) return shard.error().what;
    out.shard = *shard;
    return {};
}

std::string takeReport(CliArgs& out, const std::string& value) {
    if (value.empty()) return "--report needs the name of the report file";
    out.proofs.reportPath = value;
    return {};
}

// A switch without a value; false when a is none.
bool takeSwitch(CliArgs& out, const std::string& a) {
    bool* flag = a == "--help"           ? &out.help
                 : a == "--version"      ? &out.version
                 : a == "--dry-run"      ? &out.proofs.dryRun
                 : a == "--verify"       ? &out.proofs.verify
                 : a == "--verify-only"  ? &out.proofs.verifyOnly
                 : a == "--rename-paths" ? &out.renamePaths
                                         : nullptr;
    if (flag == nullptr) return false;
    *flag = true;
    return true;
}

// One option at args[i] (i moves past its value); "" when taken, else the error.
std::string takeOption(CliArgs& out, const std::vector<std::string>& args, size_t& i) {
    if (takeSwitch(out, args[i])) return {};
    const struct {
        const char* name;
        const char* needs;
        std::string (*take)(CliArgs&, const std::string&);
    } withValue[] = {
        {"--jobs", "--jobs needs a number", takeJobs},
        {"--shard", "--shard needs I/N or auto", takeShard},
        {"--report", "--report needs the name of the report file", takeReport},
    };
    for (const auto& o : withValue) {
        bool missing = false;
        const auto value = valueOf(args, i, o.name, missing);
        if (!value) continue;
        return missing ? std::string(o.needs) : o.take(out, *value);
    }
    return "unknown option '" + args[i] + "'";
}

}  // namespace

CliArgs parseCliArgs(const std::vector<std::string>& args) {
    CliArgs out;
    out.noArguments = args.empty();
    if (!args.empty() && args[0] == "--merge-reports") {
        if (args.size() < 3) {
            out.error = "--merge-reports needs the merged report's name and the shards' reports";
            return out;
        }
        out.mergeOut = args[1];
        out.mergeParts.assign(args.begin() + 2, args.end());
        return out;
    }
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) != 0) {
            rest.push_back(args[i]);
            continue;
        }
        if (std::string error = takeOption(out, args, i); !error.empty()) {
            out.error = std::move(error);
            return out;
        }
    }
    if (out.proofs.dryRun && (out.proofs.verify || out.proofs.verifyOnly)) {
        out.error = "a --dry-run writes no target to check: it can't go with --verify";
        return out;
    }
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i > 0) out.commandLine += ' ';
        out.commandLine += rest[i];
    }
    return out;
}

}  // namespace qm
