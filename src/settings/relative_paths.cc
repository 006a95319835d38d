/*
 * Works on paths as text, with "/" counted as a separator beside "\" in the Windows style; the
 * disk is asked only for the canonical form of the settings file's folder. That folder is the base
 * for resolveRelativePaths, which rewrites the paths that are set, in place, through
 * relativeToFolder. The leading dots of a path are folded into the base before the two are joined.
 */
#include "settings/relative_paths.h"

#include "platform/disk.h"
#include "run/path_helpers.h"
#include "settings/settings_file.h"

namespace qm {

namespace {

bool isSeparator(char c, PathStyle style) {
    return c == style.separator || (style.windows && c == '/');
}

bool isAbsolute(std::string_view path, PathStyle style) {
    if (path.empty()) return false;
    if (isSeparator(path[0], style)) return true;
    // A drive letter is enough: "C:x" counts as absolute too and is left as it is.
    return style.windows && path.size() >= 2 && path[1] == ':';
}

// Whether path starts with the name `dots` as a whole name; takes it and the
// separators after it off.
bool takeLeading(std::string_view& path, std::string_view dots, PathStyle style) {
    if (!path.starts_with(dots)) return false;
    // The name must end here, so "." takes nothing off "../c" or ".git".
    if (path.size() > dots.size() && !isSeparator(path[dots.size()], style)) return false;
    path.remove_prefix(dots.size());
    while (!path.empty() && isSeparator(path[0], style)) path.remove_prefix(1);
    return true;
}

// The length of the root of an absolute folder: "/" 1, "C:\" 3, "\\server\share\" all of it.
size_t rootLength(std::string_view folder, PathStyle style) {
    if (style.windows && folder.size() >= 2 && folder[1] == ':')
        return folder.size() > 2 && isSeparator(folder[2], style) ? 3 : 2;
    // For "\\srv\share\x" the searches find the separators at 5 and 11, so the root is the first
    // 12 bytes, "\\srv\share\".
    if (style.windows && folder.size() >= 2 && isSeparator(folder[0], style) &&
        isSeparator(folder[1], style)) {
        size_t at = folder.find_first_of("\\/", 2);  // after the server
        if (at != std::string_view::npos) at = folder.find_first_of("\\/", at + 1);  // the share
        return at == std::string_view::npos ? folder.size() : at + 1;
    }
    return 1;
}

}  // namespace

std::string relativeToFolder(std::string_view folder, std::string_view path, PathStyle style) {
    if (path.empty() || isAbsolute(path, style) || folder.empty()) return std::string(path);
    std::string base(folder);
    if (isAbsolute(folder, style)) {
        const size_t root = rootLength(folder, style);
        // Each ".." cuts base at its last separator, but never below the root. With "/a/b" and
        // "../../../c" base becomes "/a", then "/", then stays "/", and the result is "/c".
        for (;;) {
            if (takeLeading(path, ".", style)) continue;
            if (!takeLeading(path, "..", style)) break;
            while (base.size() > root && isSeparator(base.back(), style)) base.pop_back();
            const size_t cut = base.find_last_of(style.windows ? "\\/" : "/");
            base.resize(cut == std::string::npos || cut < root ? root : cut);
        }
    }
    if (path.empty()) return base;
    if (!base.empty() && isSeparator(base.back(), style)) return base + std::string(path);
    return joinPath(base, path, style);
}

void resolveRelativePaths(Settings& settings, std::string_view folder, PathStyle style) {
    for (std::optional<std::string>* path :
         {&settings.source, &settings.target, &settings.listFile})
        if (*path) **path = relativeToFolder(folder, **path, style);
}

std::string settingsFileFolder(Disk& disk, const std::string& path, PathStyle style) {
    const size_t cut = path.find_last_of(style.windows ? "\\/" : "/");
    std::string folder;
    if (cut != std::string::npos) {
        // The root keeps its separator: "/a.dat" lies in "/", "C:\a.dat" in "C:\".
        const bool inRoot = isAbsolute(path, style) && cut < rootLength(path, style);
        folder = path.substr(0, inRoot ? cut + 1 : cut);
    }
    // A bare file name lies in the current folder, so "." is asked for.
    if (auto resolved = disk.canonical(folder.empty() ? "." : folder)) return *resolved;
    return folder;
}

}  // namespace qm
