#pragma once
// The options window's values that the other windows and a run use: the
// extension list (lstExtensie) with its counts, the list file's separator and
// the wildcard. The window's own display state is OptionsState.
#include <cstdint>
#include <string>
#include <vector>

#include "run/run.h"

namespace qm {

struct ListOptions {
    std::vector<ExtensionEntry> extensions;  // lstExtensie
    int16_t N_Extension_Selected = 0;
    int16_t N_Extension_Total = 0;
    std::string gSeparator;
    uint8_t gJoker = 0;
};

}  // namespace qm
