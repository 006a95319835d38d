#pragma once
// Path forms: the host's, and the other one for tests.
namespace qm {

struct PathStyle {
    char separator;
    bool windows;  // drive roots like "C:\" and "\\server\share"
};

inline constexpr PathStyle kWindowsPaths{'\\', true};
inline constexpr PathStyle kPosixPaths{'/', false};
#ifdef _WIN32
inline constexpr PathStyle kHostPaths = kWindowsPaths;
#else
inline constexpr PathStyle kHostPaths = kPosixPaths;
#endif

}  // namespace qm
