#pragma once
// The wildcard's rule, for the settings file, the options window and the
// editor's wildcard button alike: one byte from 1 to 127 other than CR and LF.
// The code 0 stands for no wildcard.
#include <cstdint>

namespace qm {

constexpr bool isWildcardByte(unsigned char b) {
    return b >= 1 && b <= 127 && b != '\r' && b != '\n';
}

}  // namespace qm
