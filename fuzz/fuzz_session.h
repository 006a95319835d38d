#pragma once
// A session for the fuzz targets: the tests' in-memory session
// (support/memory_session.h) and the options window's state.
#include <cstdio>
#include <cstdlib>

#include "support/memory_session.h"
#include "ui/options/options_state.h"

namespace qm::fuzz {

struct FuzzSession : testing::MemorySession {
    OptionsState options;
};

// A finding: says what broke and stops the fuzzer with the input saved.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

inline void require(bool condition, const char* what) {
    if (!condition) fail(what);
}

}  // namespace qm::fuzz
