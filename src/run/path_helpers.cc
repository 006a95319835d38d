/*
 * Builds and repairs paths as plain text and asks the disk what a path is. The text helpers never
 * touch the disk, so they work the same for paths that do not exist.
 */
#include "run/path_helpers.h"

#include "platform/disk.h"
#include "run/run.h"

namespace qm {

std::string Normaliseer(std::string_view path, PathStyle style, bool beeindigd) {
    if (beeindigd) return {};
    if (style.windows) {
        if (path.size() >= 4 && path[3] == '\\')
            return std::string(path.substr(0, 3)) + std::string(path.substr(4));
        return std::string(path);
    }
    // The POSIX root is one character: "//name" comes from joining "/" and "/name".
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') return std::string(path.substr(1));
    return std::string(path);
}

std::string Normaliseer(const Run& s, std::string_view path) {
    return Normaliseer(path, s.place.paths, s.stopped());
}

// The first dot counts: "a.tar.gz" gives "tar.gz". A name without a dot and one that ends in its
// only dot both give an empty text.
std::string GetExtensie(std::string_view text) {
    const size_t p = text.find('.');
    return p == std::string_view::npos ? std::string() : std::string(text.substr(p + 1));
}

std::string CollapseBackslashes(std::string_view path, PathStyle style) {
    const char sep = style.separator;
    std::string out;
    out.reserve(path.size() + 1);
    // A network path keeps its two leading backslashes.
    if (style.windows && path.size() >= 2 && path[0] == sep && path[1] == sep) out += sep;
    // Starts false, so the loop itself adds the second of a network path's two leading separators.
    bool lastWasSep = false;
    for (char c : path) {
        if (c == sep && lastWasSep) continue;
        lastWasSep = c == sep;
        out += c;
    }
    return out;
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// A folder that ends in a separator gets a second one: "/" and "name" give "//name", which
// Normaliseer repairs.
std::string joinPath(std::string_view folder, std::string_view name, PathStyle style) {
    std::string out;
    out.reserve(folder.size() + 1 + name.size());
    out += folder;
    out += style.separator;
    out += name;
    return out;
}

bool Check_Folder(Disk& disk, const std::string& path) {
    if (path.empty()) return true;
    return disk.stat(path).kind == FileKind::Folder;
}

bool Check_File(Disk& disk, const std::string& path) {
    // Unlike Check_Folder, an empty path does not pass here.
    if (path.empty()) return false;
    return disk.stat(path).kind == FileKind::File;
}

}  // namespace qm
