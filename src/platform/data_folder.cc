#include "platform/data_folder.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace qm {

namespace {

constexpr const char* kFolderName = "Quillmask";

std::string join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isWritableFolder(const std::string& path) {
    return isFolder(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// mkdir -p; the folders made are the user's own (0700). Failure is left to the
// first write there, which reports it.
void makeFolders(const std::string& path) {
    for (size_t cut = path.find('/', 1);; cut = path.find('/', cut + 1)) {
        std::string part = path.substr(0, cut);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
        if (cut == std::string::npos) return;
    }
}

std::string readExecutablePath() {
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return "";
        if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
}

// $<xdgName>/Quillmask when that names an absolute folder, else
// <home>/<homeRelative>/Quillmask; empty when there is neither.
std::string userFolder(const Environment& env, const char* xdgName, const char* homeRelative,
                       const std::string& home) {
    if (auto xdg = lookup(env, xdgName); xdg && xdg->starts_with('/'))
        return join(*xdg, kFolderName);
    if (home.empty()) return "";
    return join(join(home, homeRelative), kFolderName);
}

std::string homeFrom(const Environment& env) {
    auto home = lookup(env, "HOME");
    return home && home->starts_with('/') ? *home : std::string();
}

// The account's home from the password database, for an installed program
// started without $HOME (a service, `env -i`).
std::string accountHome() {
    std::vector<char> buf(16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr)
        return "";
    const std::string home = found->pw_dir ? found->pw_dir : "";
    return home.starts_with('/') ? home : std::string();
}

}  // namespace

std::string executableFolder() {
    std::string exe = readExecutablePath();
    size_t cut = exe.rfind('/');
    if (cut == std::string::npos) return "";
    return cut == 0 ? "/" : exe.substr(0, cut);
}

std::string executableBaseName() {
    std::string exe = readExecutablePath();
    std::string name = exe.substr(exe.rfind('/') + 1);  // npos + 1 == 0
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

bool isInstalledLayout(const std::string& exeFolder) {
    std::string bin = exeFolder;
    while (bin.size() > 1 && bin.back() == '/') bin.pop_back();
    const size_t cut = bin.rfind('/');
    if (cut == std::string::npos || bin.compare(cut + 1, std::string::npos, "bin") != 0)
        return false;
    const std::string prefix = cut == 0 ? "/" : bin.substr(0, cut);
    return isFolder(join(join(prefix, "share"), "quillmask"));
}

ProgramFolders resolveProgramFolders(const std::string& exeFolder, const Environment& env) {
    // A folder named outright wins: portable installs, and tests that must not share one.
    if (auto named = lookup(env, "QUILLMASK_DATA"); named && named->starts_with('/')) {
        makeFolders(*named);
        return {*named, *named};
    }
    if (isInstalledLayout(exeFolder)) {
        std::string home = homeFrom(env);
        if (home.empty()) home = accountHome();
        ProgramFolders out{userFolder(env, "XDG_CONFIG_HOME", ".config", home),
                           userFolder(env, "XDG_STATE_HOME", ".local/state", home)};
        // No home at all (an account without one): as below, writes there
        // report their failure.
        if (out.data.empty()) out.data = exeFolder;
        if (out.log.empty()) out.log = out.data;
        makeFolders(out.data);
        makeFolders(out.log);
        return out;
    }
    if (isWritableFolder(exeFolder)) return {exeFolder, exeFolder};
    std::string folder = userFolder(env, "XDG_CONFIG_HOME", ".config", homeFrom(env));
    if (folder.empty())
        return {exeFolder, exeFolder};  // nowhere better; writes there report their failure
    makeFolders(folder);
    return {folder, folder};
}

std::string resolveDataFolder(const std::string& exeFolder, const Environment& env) {
    return resolveProgramFolders(exeFolder, env).data;
}

}  // namespace qm
