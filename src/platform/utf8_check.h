#pragma once
// Whether bytes are valid UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF, no sequence cut at the end). Every marked file that might be
// Windows-1252 is checked whole before it is scanned, so this runs at many
// GB/s: 32 bytes at a time with AVX2 where the processor has it, a byte-wise
// check otherwise; both give the same answer.
#include <string_view>

namespace qm {

bool isValidUtf8(std::string_view text);

// The byte-wise check alone, for tests that hold the two side by side.
bool isValidUtf8Bytewise(std::string_view text);

}  // namespace qm
