#include "run/folder_walk.h"

#include <cctype>

#include "core/engine.h"
#include "run/failures.h"
#include "run/file_copy.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/run_log.h"
#include "run/scan_file.h"

namespace qm {
namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

int decimalDigits(uint64_t v) {
    int d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}

void showBar(Session& s) { s.view().showProgress(s.ProgressBar1); }

void setBarToTotal(Session& s) {
    if (s.ProgressBar1.setValue(progressValue(s.Bytes_Total, s.Progress_Exponent))) showBar(s);
}

void showCounts(Session& s) {
    s.view().setLabel(Label::TotalFiles, "Scanned: " + std::to_string(s.N_Files_Done.value()) +
                                             "\r\nSkipped: " +
                                             std::to_string(s.N_Files_Skipped.value()));
    s.view().setLabel(Label::Percentage,
                      "Hits: " + std::to_string(s.N_Hits.value()) + "\r\n" + s.LogStatus);
}

// A full disk ends the run, after saying which file met it.
void endOnFullDisk(Session& s, const std::string& path, const std::string& cause) {
    recordFailure(s, path, cause);
    s.view().setLabel(Label::Files, path);
    messageBox(s, path + "\r\n" + cause, Buttons::Ok, Icon::Critical);
    s.fatalCondition = true;
    s.Beeindigd = true;
}

enum class Step { Next, StopPass };

// One file of a level; levelTarget is the level's target folder.
Step handleFile(Session& s, FolderRun& run, const std::string& folder, const DirEntry& entry,
                const std::string& levelTarget, bool topLevel) {
    const std::string path = joinPath(folder, entry.name, s.io.paths);
    if (entry.kind != FileKind::File) {  // links and special files are never opened
        if (s.Beeindigd) return Step::StopPass;
        s.N_Files_Skipped.increment();
        if (s.Log_SET) gLog(s, "SKIP " + path);
        showCounts(s);
        return Step::Next;
    }
    const bool admitted = extensionAdmitted(s.extensions, entry.name);
    if (s.Beeindigd) return Step::StopPass;
    std::string target = joinPath(levelTarget, entry.name, s.io.paths);
    if (!topLevel) target = Normaliseer(s, target);

    const FileInfo info = s.disk().lstat(path);
    s.Bytes_Done = s.Bytes_Total;
    s.Bytes_Total.add(int64_t(info.size));
    if (!topLevel) setBarToTotal(s);

    const bool inPlace = !run.canonicalTarget.empty() && run.canonicalTarget == run.canonicalSource;
    if (admitted) {
        s.N_Files_Done.increment();
        s.Hits_Per_File.set(0);
        const ScanFileResult r = ScanFile(s, run.engine, entry.name, folder, levelTarget);
        if (r.outcome == ScanOutcome::Stopped) return Step::StopPass;
        if (r.outcome == ScanOutcome::Failed) {
            if (r.diskFull) {
                endOnFullDisk(s, r.path, r.cause);
                return Step::StopPass;
            }
            recordFailure(s, r.path, r.cause);
        } else if (r.outcome == ScanOutcome::Transformed) {
            const CopyResult moved = moveIntoPlace(s.disk(), r.tempPath, target);
            if (!moved.ok) recordFailure(s, target, moved.cause);
        }
        if (s.Beeindigd) return Step::StopPass;
        s.view().setLabel(Label::Files, path);
        s.view().yield();
    } else {
        // In place, an untransformed file is already where it belongs.
        if (!inPlace) {
            const CopyResult copied = copyUnchanged(s.disk(), path, info, levelTarget, target);
            if (!copied.ok) {
                if (copied.diskFull) {
                    endOnFullDisk(s, path, copied.cause);
                    return Step::StopPass;
                }
                recordFailure(s, path, copied.cause);
            }
        }
        s.N_Files_Skipped.increment();
    }
    showCounts(s);
    if (topLevel) setBarToTotal(s);
    s.view().yield();
    return Step::Next;
}

// The files of one listed folder, in listing order.
Step handleFiles(Session& s, FolderRun& run, const std::string& folder,
                 const std::vector<DirEntry>& entries, const std::string& levelTarget, bool topLevel) {
    for (const DirEntry& e : entries) {
        if (e.kind == FileKind::Folder) continue;
        if (handleFile(s, run, folder, e, levelTarget, topLevel) == Step::StopPass)
            return Step::StopPass;
    }
    return Step::Next;
}

}  // namespace

bool isWithin(const std::string& path, const std::string& folder, char sep) {
    if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == sep || folder.back() == sep;
}

namespace {

// Makes sure a level's target folder exists as a real folder (never a link).
bool prepareTargetFolder(Session& s, const std::string& path) {
    const FileInfo here = s.disk().lstat(path);
    if (here.kind == FileKind::Folder) return true;
    if (here.kind == FileKind::Symlink) {
        recordFailure(s, path, "target folder is a symbolic link");
        return false;
    }
    if (here.kind != FileKind::Missing) {
        recordFailure(s, path, "cannot create folder: a file is in the way");
        return false;
    }
    if (Status st = s.disk().makeFolder(path); !st) {
        recordFailure(s, path, describe("cannot create folder", st.error()));
        return false;
    }
    return true;
}

void walkLevel(Session& s, FolderRun& run, const std::string& source, const std::string& target,
               const std::vector<DirEntry>& entries);

}  // namespace

bool extensionAdmitted(const std::vector<ExtensionEntry>& entries, const std::string& name) {
    const std::string key = "." + GetExtensie(name);
    for (const auto& e : entries)
        if (e.marked && e.text == key) return true;
    return false;
}

void setUpProgressRange(Session& s, const std::string& source) {
    s.ProgressBar1.setMin(0);
    auto size = folderSize(s.disk(), source);
    uint64_t T = 0;
    if (size) {
        T = *size;
    } else if (size.error().kind == IoError::Kind::PermissionDenied ||
               size.error().kind == IoError::Kind::NotFound) {
        auto used = s.disk().bytesInUse(source);
        if (!used) return;
        T = *used;
        if (decimalDigits(T) - 4 < 0) {
            messageBox(s, "Errors occurred.\r\nProgramm will be terminated.", Buttons::Ok);
            s.fatalCondition = true;
            s.Beeindigd = true;
            return;
        }
    } else {
        return;
    }
    s.Progress_Exponent = int16_t(decimalDigits(T) - 4);
    s.ProgressBar1.setMax(progressValue(int64_t(T), s.Progress_Exponent));
    showBar(s);
}

void ScanTopFolder(Session& s, FolderRun& run, const std::string& source, const std::string& target) {
    s.ProgressBar1.visible = true;
    s.ProgressBar1.setValue(0);
    showBar(s);
    if (!s.ProgressRange_SET) {
        setUpProgressRange(s, source);
        if (s.Beeindigd) return;
        s.ProgressRange_SET = true;
    }
    if (!Check_Folder(s.disk(), target) && !prepareTargetFolder(s, target)) return;
    s.view().yield();
    if (!run.sourceListing) {
        auto listed = s.disk().list(source);
        if (!listed) {
            recordFailure(s, source, describe("cannot list folder", listed.error()));
            run.sourceListing.emplace();
        } else {
            run.sourceListing = std::move(*listed);
        }
    }
    handleFiles(s, run, source, *run.sourceListing, target, true);
}

void ScanSubFolders(Session& s, FolderRun& run, const std::string& source, const std::string& target) {
    if (s.Beeindigd) return;
    const std::string src = CollapseBackslashes(source, s.io.paths);
    const std::string tgt = CollapseBackslashes(target, s.io.paths);
    if (!Check_Folder(s.disk(), tgt) && !prepareTargetFolder(s, tgt)) return;
    if (!run.sourceListing) {
        auto listed = s.disk().list(src);
        if (!listed) return;
        run.sourceListing = std::move(*listed);
    }
    walkLevel(s, run, src, tgt, *run.sourceListing);
}

namespace {

void walkLevel(Session& s, FolderRun& run, const std::string& source, const std::string& target,
               const std::vector<DirEntry>& entries) {
    const char sep = s.io.paths.separator;
    const bool targetWordy = [&] {
        const std::string t = upper(target);
        return t.find("RECYCLER") != std::string::npos || t.find("RECYCLED") != std::string::npos ||
               t.find("SYSTEM VOLUME INFORMATION") != std::string::npos;
    }();
    for (const DirEntry& x : entries) {
        if (x.kind != FileKind::Folder) continue;
        s.view().yield();
        if (s.Beeindigd) return;
        const std::string xPath = joinPath(source, x.name, s.io.paths);
        const std::string xTarget = Normaliseer(s, joinPath(target, x.name, s.io.paths));
        if (xTarget.empty()) return;
        if (!Check_Folder(s.disk(), xTarget) || s.disk().lstat(xTarget).kind == FileKind::Symlink) {
            if (!prepareTargetFolder(s, xTarget)) continue;
        }

        auto canonical = s.disk().canonical(xPath);
        const std::string xUpper = upper(xPath);
        const bool skip =
            (canonical && !run.canonicalTarget.empty() && *canonical == run.canonicalTarget) ||
            targetWordy || xUpper.find("RECYCLER") != std::string::npos ||
            xUpper.find("RECYCLED") != std::string::npos ||
            xUpper.find("SYSTEM VOLUME INFORMATION") != std::string::npos;
        if (skip) continue;
        if (!canonical) {
            // Without its real path the folder might be the target itself.
            recordFailure(s, xPath, describe("cannot resolve folder", canonical.error()));
            continue;
        }

        // With the source inside the target, a mirror folder may be the source
        // itself: writing there would change the source tree.
        auto targetCanon = run.sourceInsideTarget ? s.disk().canonical(xTarget)
                                                  : Result<std::string>(std::string());
        if (run.sourceInsideTarget && !targetCanon) {
            recordFailure(s, xTarget, describe("cannot resolve folder", targetCanon.error()));
            continue;
        }
        if (run.sourceInsideTarget && isWithin(*targetCanon, run.canonicalSource, sep)) {
            recordFailure(s, xTarget, "target folder lies inside the source");
            continue;
        }

        if (s.Beeindigd) return;
        auto listed = s.disk().list(xPath);
        if (!listed) {
            recordFailure(s, xPath, describe("cannot list folder", listed.error()));
            continue;
        }
        if (handleFiles(s, run, xPath, *listed, xTarget, false) == Step::StopPass) return;
        walkLevel(s, run, CollapseBackslashes(xPath, s.io.paths),
                  CollapseBackslashes(xTarget, s.io.paths), *listed);
        if (s.Beeindigd) return;
    }
}

}  // namespace
}  // namespace qm
