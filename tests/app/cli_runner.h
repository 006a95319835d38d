#pragma once
// The headless front run as a user runs it, on real folders in the test's own
// temporary folder: files written and read byte for byte, a settings file
// composed from its parts, and quillmask-cli run through the shell (optionally
// as another user, or inside a private mount namespace).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/real_files.h"
#include "support/temp_folder.h"

namespace qm::testing {

struct CliRun {
    int status = -1;  // the exit status; -1 when killed by a signal
    std::string out;
    std::string err;
};

// Single quotes for the shell.
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The replacement list every case uses: Jan -> X, Piet -> Y.
inline constexpr const char* kList = "Jan|X\r\nPiet|Y||\r\n";

// What the list makes of a text (the rows never overlap).
inline std::string transformed(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "Jan") == 0) {
            out += 'X';
            i += 3;
        } else if (text.compare(i, 4, "Piet") == 0) {
            out += 'Y';
            i += 4;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The files below a folder (links not followed), relative paths, sorted;
// folders end in "/".
inline std::vector<std::string> treeBelow(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().string().substr(root.size() + 1);
        if (it->is_directory(ec) && !it->is_symlink(ec)) rel += "/";
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Whether any name below root has the form of a temporary file's.
inline std::vector<std::string> tempFilesBelow(const std::string& root) {
    std::vector<std::string> out;
    for (const std::string& rel : treeBelow(root)) {
        const std::string name = rel.substr(rel.rfind('/', rel.size() - 2) + 1);
        if (name.size() == 12 && name.starts_with(".qm") &&
            name.find_first_not_of("0123456789abcdefghijklmnopqrstuv", 3) == std::string::npos)
            out.push_back(rel);
    }
    return out;
}

// Whether a private mount namespace can be had here, and a mount made in it;
// the reason when not.
inline std::string mountRefusal() {
    if (::geteuid() != 0) return "needs root for mounts";
    if (std::system("unshare --mount --propagation private true >/dev/null 2>&1") != 0)
        return "unshare --mount refused";
    return "";
}

class CliCase : public ::testing::Test {
  protected:
    // A settings file for source and target with the list above, logging on,
    // and the extension lines given ("1.txt": marked, "0.bin": not).
    std::string settings(const std::string& name, const std::string& source,
                         const std::string& target,
                         const std::vector<std::string>& extensions = {"1.txt", "0.bin"}) {
        writeFile(tmp / "list.txt", kList);
        std::string text = source + "\r\n" + target + "\r\n" + (tmp / "list.txt") +
                           "\r\nlog=1\r\nsep=|\r\njok=*\r\n";
        for (const auto& e : extensions) text += e + "\r\n";
        writeFile(tmp / name, text);
        return tmp / name;
    }

    // Runs the front with "-if settingsFile"; prefix goes before the program
    // (another user, a time limit).
    CliRun cli(const std::string& settingsFile, const std::string& prefix = "") {
        return shell(prefix + " \"$QM_CLI\" -if " + quoted(settingsFile));
    }

    // Runs a shell script in the test's folder with QM_CLI naming the front, T
    // the test's folder and QUILLMASK_DATA its own data folder.
    CliRun shell(const std::string& script) {
        std::filesystem::create_directories(tmp / "data");
        const std::string cmd =
            "cd " + quoted(tmp.path()) + " && QM_CLI=" + quoted(QM_CLI_PATH) +
            " T=" + quoted(tmp.path()) + " QUILLMASK_DATA=" + quoted(tmp / "data") + " sh -c " +
            quoted(script) + " >" + quoted(tmp / ".stdout") + " 2>" + quoted(tmp / ".stderr");
        const int raw = std::system(cmd.c_str());
        CliRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(tmp / ".stdout");
        r.err = readFile(tmp / ".stderr");
        std::filesystem::remove(tmp / ".stdout");
        std::filesystem::remove(tmp / ".stderr");
        return r;
    }

    // Runs script in a private mount namespace; set-up steps that fail make
    // it exit 99, the case's cue to skip.
    CliRun inNamespace(const std::string& script) {
        return shell("exec unshare --mount --propagation private sh -c " + quoted(script));
    }

    // The run log's text.
    std::string log() { return readFile(tmp / "data/Quillmask.log"); }

    TempFolder tmp;
};

}  // namespace qm::testing
