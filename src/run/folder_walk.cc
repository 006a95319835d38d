#include "run/folder_walk.h"

#include <memory>

#include "core/engine.h"
#include "run/failures.h"
#include "run/file_copy.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/pipeline.h"
#include "run/run_log.h"
#include "run/scan_file.h"

namespace qm {
namespace {

bool holdsSystemWord(const std::string& path) {
    const std::string u = toUpperAscii(path);
    return u.find("RECYCLER") != std::string::npos || u.find("RECYCLED") != std::string::npos ||
           u.find("SYSTEM VOLUME INFORMATION") != std::string::npos;
}

int decimalDigits(uint64_t v) {
    int d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}

void showBar(Session& s) {
    s.view().showProgress(s.ProgressBar1);
}

void setBarToTotal(Session& s) {
    if (s.ProgressBar1.setValue(progressValue(s.Bytes_Total, s.Progress_Exponent))) showBar(s);
}

void showCounts(Session& s) {
    s.view().setLabel(Label::TotalFiles,
                      "Scanned: " + std::to_string(s.N_Files_Done.value()) +
                          "\r\nSkipped: " + std::to_string(s.N_Files_Skipped.value()));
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

Step asStep(bool ok) {
    return ok ? Step::Next : Step::StopPass;
}

// A failure the walk meets, made visible in walk order.
Step reportInOrder(Session& s, FolderRun& run, std::string path, std::string cause) {
    return asStep(
        run.pipe.add(nullptr, [&s, path = std::move(path), cause = std::move(cause)](FileWork*) {
            recordFailure(s, path, cause);
            return true;
        }));
}

// Makes the output of a finished work the target.
void moveWorkIntoPlace(Session& s, FileWork& w, const std::string& target) {
    const CopyResult moved = moveIntoPlace(s.disk(), w.tempPath, target);
    w.tempPath.clear();
    if (!moved.ok) recordFailure(s, target, moved.cause);
}

enum class Outcome { Done, Failed, End };

// Waits for a file's work and takes its failure: a full disk or Exit ends the run.
Outcome awaitOutcome(Session& s, Pipeline& pipe, FileWork& w, const std::string& path) {
    pipe.await(w);
    if (w.stopped || s.Beeindigd) return Outcome::End;  // Exit came while it ran
    if (!w.failed) return Outcome::Done;
    if (w.diskFull) {
        endOnFullDisk(s, path, w.cause);
        return Outcome::End;
    }
    recordFailure(s, path, w.cause);
    return Outcome::Failed;
}

// One file of a level; levelTarget is the level's target folder. What can run
// elsewhere goes to a worker; the rest is the commit, in walk order.
Step handleFile(Session& s, FolderRun& run, const std::string& folder, const DirEntry& entry,
                const std::string& levelTarget, bool topLevel) {
    std::string path = joinPath(folder, entry.name, s.io.paths);
    if (s.Beeindigd) return Step::StopPass;
    if (entry.kind != FileKind::File) {  // links and special files are never opened
        return asStep(run.pipe.add(nullptr, [&s, path](FileWork*) {
            if (s.Beeindigd) return false;
            s.N_Files_Skipped.increment();
            if (s.Log_SET) gLog(s, "SKIP " + path);
            showCounts(s);
            return true;
        }));
    }
    const bool admitted = extensionAdmitted(s.extensions, entry.name);
    std::string target = joinPath(levelTarget, entry.name, s.io.paths);
    if (!topLevel) target = Normaliseer(s, target);
    const FileInfo info = s.disk().lstat(path);
    const Admission admission =
        admitted ? decideAdmission(s, entry.name, folder, info) : Admission::Declined;

    std::unique_ptr<FileWork> work;
    if ((admitted && admission == Admission::Admitted) || (!admitted && !run.inPlace)) {
        work = std::make_unique<FileWork>();
        work->kind = admitted ? FileWork::Kind::Transform : FileWork::Kind::Copy;
        work->source = path;
        work->info = info;
        work->targetFolder = levelTarget;
    }

    Pipeline& pipe = run.pipe;
    auto commit = [&s, &pipe, path, target, info, admitted, admission, topLevel,
                   name = entry.name](FileWork* w) {
        if (s.Beeindigd) return false;
        s.Bytes_Done = s.Bytes_Total;
        s.Bytes_Total.add(int64_t(info.size));
        if (!topLevel) setBarToTotal(s);
        if (admitted) {
            s.N_Files_Done.increment();
            s.Hits_Per_File.set(0);
            if (admission == Admission::DeclinedCounted) countNameSkip(s, name);
            if (admission == Admission::Admitted) {
                if (!showFileStarting(s, path)) return false;
                const Outcome o = awaitOutcome(s, pipe, *w, path);
                if (o == Outcome::End) return false;
                if (o == Outcome::Done) {
                    s.BytePos = int64_t(info.size);
                    showFileTransformed(s, path, w->hits);
                    moveWorkIntoPlace(s, *w, target);
                }
            }
            if (s.Beeindigd) return false;
            s.view().setLabel(Label::Files, path);
            s.view().yield();
        } else {
            // In place, an untransformed file is already where it belongs.
            if (w != nullptr) {
                const Outcome o = awaitOutcome(s, pipe, *w, path);
                if (o == Outcome::End) return false;
                if (o == Outcome::Done) moveWorkIntoPlace(s, *w, target);
            }
            s.N_Files_Skipped.increment();
        }
        showCounts(s);
        if (topLevel) setBarToTotal(s);
        s.view().yield();
        return true;
    };
    return asStep(pipe.add(std::move(work), std::move(commit)));
}

// The files of one listed folder, in listing order.
Step handleFiles(Session& s, FolderRun& run, const std::string& folder,
                 const std::vector<DirEntry>& entries, const std::string& levelTarget,
                 bool topLevel) {
    for (const DirEntry& e : entries) {
        if (e.kind == FileKind::Folder) continue;
        if (handleFile(s, run, folder, e, levelTarget, topLevel) == Step::StopPass)
            return Step::StopPass;
    }
    return Step::Next;
}

}  // namespace

bool isWithin(const std::string& path, const std::string& folder, char sep) {
    if (folder.empty() || path.size() < folder.size() ||
        path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == sep || folder.back() == sep;
}

namespace {

// Makes sure a level's target folder exists as a real folder (never a link);
// the cause when it can't.
std::string prepareTargetFolder(Session& s, const std::string& path) {
    const FileInfo here = s.disk().lstat(path);
    if (here.kind == FileKind::Folder) return {};
    if (here.kind == FileKind::Symlink) return "target folder is a symbolic link";
    if (here.kind != FileKind::Missing) return "cannot create folder: a file is in the way";
    if (Status st = s.disk().makeFolder(path); !st)
        return describe("cannot create folder", st.error());
    return {};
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

void ScanTopFolder(Session& s, FolderRun& run, const std::string& source,
                   const std::string& target) {
    s.ProgressBar1.visible = true;
    s.ProgressBar1.setValue(0);
    showBar(s);
    if (!s.ProgressRange_SET) {
        setUpProgressRange(s, source);
        if (s.Beeindigd) return;
        s.ProgressRange_SET = true;
    }
    if (!Check_Folder(s.disk(), target)) {
        if (std::string cause = prepareTargetFolder(s, target); !cause.empty()) {
            reportInOrder(s, run, target, cause);
            return;
        }
    }
    s.view().yield();
    if (!run.sourceListing) {
        auto listed = s.disk().list(source);
        if (!listed) {
            run.sourceListing.emplace();
            reportInOrder(s, run, source, describe("cannot list folder", listed.error()));
            return;
        }
        run.sourceListing = std::move(*listed);
    }
    handleFiles(s, run, source, *run.sourceListing, target, true);
}

void ScanSubFolders(Session& s, FolderRun& run, const std::string& source,
                    const std::string& target) {
    if (s.Beeindigd) return;
    const std::string src = CollapseBackslashes(source, s.io.paths);
    const std::string tgt = CollapseBackslashes(target, s.io.paths);
    if (!Check_Folder(s.disk(), tgt) && !prepareTargetFolder(s, tgt).empty()) return;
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
    const bool targetWordy = holdsSystemWord(target);
    for (const DirEntry& x : entries) {
        if (x.kind != FileKind::Folder) continue;
        s.view().yield();
        if (s.Beeindigd) return;
        const std::string xPath = joinPath(source, x.name, s.io.paths);
        const std::string xTarget = Normaliseer(s, joinPath(target, x.name, s.io.paths));
        if (xTarget.empty()) return;
        // The counterpart is made before the skip test: a skipped folder still gets one.
        if (std::string cause = prepareTargetFolder(s, xTarget); !cause.empty()) {
            if (reportInOrder(s, run, xTarget, cause) == Step::StopPass) return;
            continue;
        }

        auto canonical = s.disk().canonical(xPath);
        const bool skip =
            (canonical && !run.canonicalTarget.empty() && *canonical == run.canonicalTarget) ||
            targetWordy || holdsSystemWord(xPath);
        if (skip) continue;
        if (!canonical) {
            // Without its real path the folder might be the target itself.
            if (reportInOrder(s, run, xPath,
                              describe("cannot resolve folder", canonical.error())) ==
                Step::StopPass)
                return;
            continue;
        }

        // With the source inside the target, a mirror folder may be the source
        // itself: writing there would change the source tree.
        if (run.sourceInsideTarget) {
            auto targetCanon = s.disk().canonical(xTarget);
            const std::string cause = !targetCanon
                                          ? describe("cannot resolve folder", targetCanon.error())
                                      : isWithin(*targetCanon, run.canonicalSource, sep)
                                          ? std::string("target folder lies inside the source")
                                          : std::string();
            if (!cause.empty()) {
                if (reportInOrder(s, run, xTarget, cause) == Step::StopPass) return;
                continue;
            }
        }

        if (s.Beeindigd) return;
        auto listed = s.disk().list(xPath);
        if (!listed) {
            if (reportInOrder(s, run, xPath, describe("cannot list folder", listed.error())) ==
                Step::StopPass)
                return;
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
