/*
 * Copies environ into owned strings, then looks names up by scanning that copy.
 */
#include "platform/environment.h"

#include <unistd.h>

extern char** environ;

namespace qm {

Environment processEnvironment() {
    Environment env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

std::optional<std::string> lookup(const Environment& env, std::string_view name) {
    for (const std::string& entry : env) {
        // With name "PATH", "PATHS=x" fails on the '=' test, while "PATH=" yields an empty string.
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

}  // namespace qm
