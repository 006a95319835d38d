#include "platform/data_folder.h"

#include <errno.h>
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

bool isWritableFolder(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return ::access(path.c_str(), W_OK | X_OK) == 0;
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

std::string resolveDataFolder(const std::string& exeFolder, const Environment& env) {
    // A folder named outright wins: portable installs, and tests that must not share one.
    if (auto named = lookup(env, "QUILLMASK_DATA"); named && named->starts_with('/')) {
        makeFolders(*named);
        return *named;
    }
    if (isWritableFolder(exeFolder)) return exeFolder;
    std::string folder;
    auto xdg = lookup(env, "XDG_CONFIG_HOME");
    auto home = lookup(env, "HOME");
    if (xdg && xdg->starts_with('/')) {
        folder = join(*xdg, kFolderName);
    } else if (home && home->starts_with('/')) {
        folder = join(join(*home, ".config"), kFolderName);
    } else {
        return exeFolder;  // nowhere better; writes there report their failure
    }
    makeFolders(folder);
    return folder;
}

}  // namespace qm
