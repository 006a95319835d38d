#include "run/folder_walk.h"

#include <algorithm>
#include <memory>

#include "core/engine.h"
#include "run/captions.h"
#include "run/failures.h"
#include "run/file_work.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/pipeline.h"
#include "run/report_steps.h"
#include "run/run_log.h"
#include "run/scan_file.h"

namespace qm {
namespace {

int decimalDigits(uint64_t v) {
    int d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}

void showBar(Run& s) {
    s.view().showProgress(s.ProgressBar1);
}

void setBarToTotal(Run& s) {
    if (s.ProgressBar1.setValue(progressValue(s.Bytes_Total, s.Progress_Exponent))) showBar(s);
}

void showCounts(Run& s) {
    s.view().setLabel(Label::TotalFiles,
                      countsCaption(s.N_Files_Done.value(), s.N_Files_Skipped.value()));
    s.view().setLabel(Label::Percentage, hitsCaption(s.N_Hits.value(), s.request.logStatus));
}

// A full disk ends the run, after saying which file met it.
void endOnFullDisk(Run& s, const std::string& path, const std::string& cause) {
    recordFailure(s, path, cause);
    s.view().setLabel(Label::Files, path);
    messageBox(s, path + "\r\n" + cause, Buttons::Ok, Icon::Critical);
    s.stopFatally();
}

enum class Step { Next, StopPass };

enum class Outcome { Done, Failed, End };

using Shown = WalkStep::Shown;

// Waits for a file's work and takes its failure: a full disk or Exit ends the
// run. A work that has put its file in place is done whatever came since.
Outcome awaitOutcome(Run& s, Pipeline& pipe, FileWork& w, const std::string& path,
                     const std::string& target) {
    pipe.await(w);
    if (w.inPlaceNow()) return Outcome::Done;
    if (w.stopped() || s.stopped()) return Outcome::End;  // Exit came while it ran
    if (w.succeeded()) return Outcome::Done;
    reportFile(s, path, FileAction::Failed, w.result.error().what, w.info, &w, target);
    if (isDiskFull(w.result)) {
        endOnFullDisk(s, path, w.result.error().what);
        return Outcome::End;
    }
    recordFailure(s, path, w.result.error().what);
    return Outcome::Failed;
}

// While a file that is in place is made visible after a stop, the log still
// takes its lines (see Run::committingPlaced).
class CommittingPlaced {
  public:
    CommittingPlaced(Run& s, bool on) : s_(s), was_(s.committingPlaced) {
        if (on) s_.committingPlaced = true;
    }
    ~CommittingPlaced() { s_.committingPlaced = was_; }
    CommittingPlaced(const CommittingPlaced&) = delete;
    CommittingPlaced& operator=(const CommittingPlaced&) = delete;

  private:
    Run& s_;
    bool was_;
};

// A link or special file: counted as skipped, never opened.
bool commitSkip(Run& s, const WalkStep& step) {
    if (s.stopped()) return false;
    s.N_Files_Skipped.increment();
    if (s.Log_SET) gLog(s, "SKIP " + step.path);
    reportFile(s, step.path, FileAction::Skipped, notPlainReason(step.info.kind), step.info,
               nullptr, step.target);
    showCounts(s);
    return true;
}

// The counting part of a file whose extension is marked, before its work.
void countAdmitted(Run& s, const WalkStep& step) {
    s.N_Files_Done.increment();
    s.Hits_Per_File.set(0);
    if (step.admission == Admission::DeclinedCounted) countNameSkip(s, step.name);
    if (step.admission == Admission::Declined) logDeclined(s, step.path, step.reason);
    if (step.admission != Admission::Admitted)
        reportFile(s, step.path, FileAction::Skipped, skipReasonText(step.reason), step.info,
                   nullptr, step.target);
}

// The rest of it: transformed when admitted. draining: the run has stopped,
// and the file is in place already.
bool showAdmitted(Run& s, Pipeline& pipe, WalkStep& step, bool draining) {
    if (step.admission == Admission::Admitted) {
        if (draining)
            s.view().setLabel(Label::Files, step.path);
        else if (!showFileStarting(s, step.path))
            return false;
        FileWork& w = *step.work;
        const Outcome o = awaitOutcome(s, pipe, w, step.path, step.target);
        if (o == Outcome::End) return false;
        step.shown = Shown::All;
        // In place when Exit came: made visible whole all the same.
        if (s.stopped() && w.inPlaceNow()) draining = true;
        const CommittingPlaced placedLog(s, draining);
        if (o == Outcome::Done) {
            s.BytePos = int64_t(step.info.size);
            showFileTransformed(s, step.path, w.hits);
            const Status placed = placeAndNote(s, w, step.path, step.target);
            reportFile(s, step.path, placed ? FileAction::Transformed : FileAction::Failed,
                       placed ? std::string() : placed.error().what, step.info, &w, step.target);
        }
    }
    step.shown = Shown::All;
    if (s.stopped() && !draining) return false;
    s.view().setLabel(Label::Files, step.path);
    s.view().yield();
    return true;
}

// Any other file: copied unchanged (in place, it is already where it belongs).
bool commitOther(Run& s, Pipeline& pipe, WalkStep& step) {
    const std::string unmarked =
        unmarkedReason(step.targetName.empty() ? step.name : step.targetName);
    if (step.work) {
        const Outcome o = awaitOutcome(s, pipe, *step.work, step.path, step.target);
        if (o == Outcome::End) return false;
        const CommittingPlaced placedLog(s, s.stopped() && step.work->inPlaceNow());
        if (o == Outcome::Done) {
            const Status placed = placeAndNote(s, *step.work, step.path, step.target);
            reportFile(s, step.path, placed ? FileAction::Copied : FileAction::Failed,
                       placed ? unmarked : placed.error().what, step.info, step.work.get(),
                       step.target);
        }
    } else {
        reportFile(s, step.path, FileAction::Copied, unmarked, step.info, nullptr, step.target);
    }
    s.N_Files_Skipped.increment();
    step.shown = Shown::All;
    return true;
}

// A file's visible part, in walk order: counters, captions, progress, log,
// its placing's outcome. False ends the run; a commit that a stop ended in
// the middle can go on from there (draining).
bool commitFile(Run& s, Pipeline& pipe, WalkStep& step, bool draining = false) {
    if (step.shown == Shown::Nothing) {
        if (s.stopped() && !draining) return false;
        s.Bytes_Done = s.Bytes_Total;
        s.Bytes_Total.add(int64_t(step.info.size));
        if (!step.topLevel) setBarToTotal(s);
        if (step.admitted) countAdmitted(s, step);
        step.shown = Shown::Counted;
    }
    if (!(step.admitted ? showAdmitted(s, pipe, step, draining) : commitOther(s, pipe, step)))
        return false;
    showCounts(s);
    if (step.topLevel) setBarToTotal(s);
    s.view().yield();
    return true;
}

bool commit(Run& s, Pipeline& pipe, WalkStep& step) {
    switch (step.kind) {
        case WalkStep::Kind::Failure:
            recordFailure(s, step.path, step.cause);
            reportFile(s, step.path, FileAction::Failed, step.cause, step.info, nullptr,
                       step.target);
            return true;
        case WalkStep::Kind::Skip:
            return commitSkip(s, step);
        case WalkStep::Kind::File:
            break;
    }
    return commitFile(s, pipe, step);
}

// Drops what the steps not committed have made, after stopping their works.
void abandon(FolderRun& run) {
    if (run.pending.empty()) return;
    run.pipe.stop();
    for (WalkStep& step : run.pending)
        if (step.work) {
            run.pipe.waitStopped(*step.work);
            discardWork(*step.work);
        }
    run.pending.clear();
}

// After a stop: the works are stopped, and the steps whose works put their
// files in place before they saw it are committed in walk order, the lines
// of the log included; what the others made is dropped.
void drain(Run& s, FolderRun& run) {
    if (run.pending.empty()) return;
    run.pipe.stop();
    const CommittingPlaced placedLog(s, true);
    for (WalkStep& step : run.pending)
        if (step.work) {
            run.pipe.waitStopped(*step.work);
            if (step.shown != Shown::All && step.work->inPlaceNow())
                commitFile(s, run.pipe, step, /*draining=*/true);
            discardWork(*step.work);
        }
    run.pending.clear();
}

// Commits the oldest step; on false the run ends, and the steps left are
// drained.
bool commitFront(Run& s, FolderRun& run) {
    WalkStep step = std::move(run.pending.front());
    run.pending.pop_front();
    const bool ok = commit(s, run.pipe, step);
    if (!ok) {
        run.pending.push_front(std::move(step));  // its work is drained with the rest
        drain(s, run);
        return false;
    }
    if (step.work) {
        // A commit that did not look at its work (none does now): a work
        // not handed on yet is never made, another one is waited for.
        if (!step.work->done.load()) run.pipe.release(*step.work);
        discardWork(*step.work);
    }
    return true;
}

// Hands a step on: its work starts (on a worker where that pays), and the
// oldest steps are committed while more wait than the pipeline's window.
Step submit(Run& s, FolderRun& run, WalkStep step) {
    if (step.work) run.pipe.start(*step.work);
    run.pending.push_back(std::move(step));
    while (run.pending.size() > run.pipe.window())
        if (!commitFront(s, run)) return Step::StopPass;
    return Step::Next;
}

// A failure the walk meets, made visible in walk order.
Step reportInOrder(Run& s, FolderRun& run, std::string path, std::string cause,
                   std::string target = {}) {
    WalkStep step;
    step.kind = WalkStep::Kind::Failure;
    step.path = std::move(path);
    step.cause = std::move(cause);
    step.target = std::move(target);
    return submit(s, run, std::move(step));
}

// A name of the source as it is in the target: with --rename-paths the list
// applied to it, which must give a name of its own in that folder (taken:
// the names given there so far); else the name itself.
// A name that can't be had is named in the report by the one it would have
// taken where there is one (never the old one), else as nothing.
Result<std::string> targetNameFor(Run& s, const FolderRun& run, std::set<std::string>& taken,
                                  const std::string& name, std::string* refusedAs = nullptr) {
    if (!s.request.renamePaths || run.inPlace) return name;
    std::string renamed = s.engine().transform(name);
    auto refused = [&](const char* why, const std::string& as) {
        if (refusedAs != nullptr) *refusedAs = as;
        return IoError{IoError::Kind::Other, 0, why};
    };
    if (renamed.empty()) return refused("its new name would be empty", "");
    if (renamed.find('/') != std::string::npos || renamed.find('\0') != std::string::npos)
        return refused("its new name would hold a / or a NUL byte", "");
    if (renamed == "." || renamed == "..") return refused("its new name would be . or ..", "");
    if (!taken.insert(renamed).second)
        return refused("its new name is that of another entry of its folder", renamed);
    return renamed;
}

// The work of a file, when it has one: transformed when admitted, copied when
// not marked (in place, an unmarked file stays as it is).
std::unique_ptr<FileWork> workFor(const FolderRun& run, const WalkStep& step,
                                  const std::shared_ptr<Folder>& sourceDir,
                                  const std::shared_ptr<Folder>& targetDir) {
    const bool transform = step.admitted && step.admission == Admission::Admitted;
    if (!transform && (step.admitted || run.inPlace)) return nullptr;
    auto work = std::make_unique<FileWork>();
    work->kind = transform ? FileWork::Kind::Transform : FileWork::Kind::Copy;
    work->sourceFolder = sourceDir;
    work->name = step.name;
    work->source = step.path;
    work->info = step.info;
    work->targetFolder = targetDir;
    work->inPlace = run.inPlace;
    work->hashing = run.hashing;
    work->targetName = step.targetName;
    return work;
}

// One file of a level; levelTarget is the level's target folder.
Step handleFile(Run& s, FolderRun& run, const std::string& folder,
                const std::shared_ptr<Folder>& sourceDir, const DirEntry& entry,
                const std::string& levelTarget, const std::shared_ptr<Folder>& targetDir,
                bool topLevel, std::set<std::string>& names) {
    if (s.stopped()) return Step::StopPass;
    WalkStep step;
    step.path = joinPath(folder, entry.name, s.place.paths);
    // Another shard's file: that shard makes it, and reports it.
    if (!inRunsShard(s, step.path)) return Step::Next;
    std::string refusedAs;
    auto targetName = targetNameFor(s, run, names, entry.name, &refusedAs);
    if (entry.kind != FileKind::File) {  // links and special files are never opened
        step.kind = WalkStep::Kind::Skip;
        step.info.kind = entry.kind;
        step.target = joinPath(levelTarget, targetName ? *targetName : refusedAs, s.place.paths);
        return submit(s, run, std::move(step));
    }
    step.name = entry.name;
    step.topLevel = topLevel;
    if (!targetName)
        return reportInOrder(s, run, step.path, targetName.error().what,
                             joinPath(levelTarget, refusedAs, s.place.paths));
    if (*targetName != entry.name) step.targetName = *targetName;
    step.admitted = extensionAdmitted(s.request.extensions, entry.name);
    step.target = joinPath(levelTarget, *targetName, s.place.paths);
    if (!topLevel) step.target = Normaliseer(s, step.target);
    step.info = sourceDir->statAt(entry.name);
    if (step.admitted) {
        const AdmissionDecision d = admissionOf(s, entry.name, folder, step.info);
        step.admission = d.admission;
        step.reason = d.reason;
    }
    step.work = workFor(run, step, sourceDir, targetDir);
    if (step.work) step.work->windows1252 = s.windows1252;
    return submit(s, run, std::move(step));
}

// The files of one listed folder, in listing order.
Step handleFiles(Run& s, FolderRun& run, const std::string& folder,
                 const std::shared_ptr<Folder>& sourceDir, const std::vector<DirEntry>& entries,
                 const std::string& levelTarget, const std::shared_ptr<Folder>& targetDir,
                 bool topLevel, std::set<std::string>& names) {
    for (const DirEntry& e : entries) {
        if (e.kind == FileKind::Folder) continue;
        if (handleFile(s, run, folder, sourceDir, e, levelTarget, targetDir, topLevel, names) ==
            Step::StopPass)
            return Step::StopPass;
    }
    return Step::Next;
}

// Why a folder that was listed can't be opened as one now.
std::string openFailure(const IoError& e) {
    if (e.kind == IoError::Kind::NotRegular || e.kind == IoError::Kind::NotAFolder)
        return "not a folder any more (a link or another kind of entry)";
    return describe("cannot list folder", e);
}

// A level's target folder, made when missing, as a real folder (never a
// link); the cause when it can't be had.
Result<std::shared_ptr<Folder>> prepareTargetFolder(Folder& parent, const std::string& name,
                                                    std::string& cause) {
    const FileInfo here = parent.statAt(name);
    if (here.kind == FileKind::Symlink) {
        cause = "target folder is a symbolic link";
    } else if (here.kind != FileKind::Missing && here.kind != FileKind::Folder) {
        cause = "cannot create folder: a file is in the way";
    } else if (Status st = here.kind == FileKind::Missing ? parent.makeFolder(name) : Status();
               !st && st.error().kind != IoError::Kind::AlreadyExists) {
        cause = describe("cannot create folder", st.error());
    } else {
        auto opened = parent.openFolder(name);
        if (opened) return std::shared_ptr<Folder>(std::move(*opened));
        cause = opened.error().kind == IoError::Kind::NotRegular
                    ? std::string("target folder is a symbolic link")
                    : openFailure(opened.error());
    }
    return IoError{IoError::Kind::Other, 0, cause};
}

// A level of the walk: a source folder and its mirror, the folders above it
// (the source root first) and whether the mirror's path holds a system word.
struct Level {
    const std::string& source;
    const std::string& target;
    const std::shared_ptr<Folder>& sourceDir;
    const std::shared_ptr<Folder>& targetDir;
    std::vector<FileId>& ancestors;
    bool targetWordy = false;
    std::set<std::string>& names;  // given in the target folder so far
};

void walkLevel(Run& s, FolderRun& run, const Level& level, const std::vector<DirEntry>& entries);

}  // namespace

bool holdsSystemWord(const std::string& path) {
    const std::string u = toUpperAscii(path);
    return u.find("RECYCLER") != std::string::npos || u.find("RECYCLED") != std::string::npos ||
           u.find("SYSTEM VOLUME INFORMATION") != std::string::npos;
}

bool extensionAdmitted(const std::vector<ExtensionEntry>& entries, const std::string& name) {
    const std::string key = "." + GetExtensie(name);
    for (const auto& e : entries)
        if (e.marked && e.text == key) return true;
    return false;
}

void setUpProgressRange(Run& s, Folder& sourceRoot, const std::string& source) {
    s.ProgressBar1.setMin(0);
    auto size = folderSize(sourceRoot);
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
            s.stopFatally();
            return;
        }
    } else {
        return;
    }
    s.Progress_Exponent = int16_t(decimalDigits(T) - 4);
    s.ProgressBar1.setMax(progressValue(int64_t(T), s.Progress_Exponent));
    showBar(s);
}

void ScanTopFolder(Run& s, FolderRun& run, const std::string& source, const std::string& target) {
    s.ProgressBar1.visible = true;
    s.ProgressBar1.setValue(0);
    showBar(s);
    if (!s.ProgressRange_SET) {
        setUpProgressRange(s, *run.sourceRoot, source);
        if (s.stopped()) return;
        s.ProgressRange_SET = true;
    }
    s.view().yield();
    if (!run.sourceListing) {
        auto listed = run.sourceRoot->list();
        if (!listed) {
            run.sourceListing.emplace();
            // Told by one shard only, as a folder below is.
            if (inShard(s.request.shard, ""))
                reportInOrder(s, run, source, describe("cannot list folder", listed.error()));
            return;
        }
        run.sourceListing = std::move(*listed);
    }
    handleFiles(s, run, source, run.sourceRoot, *run.sourceListing, target, run.targetRoot, true,
                run.rootNames);
}

FolderRun::~FolderRun() {
    abandon(*this);
}

bool FinishWalk(Run& s, FolderRun& run) {
    while (!run.pending.empty() && !s.stopped())
        if (!commitFront(s, run)) return false;
    drain(s, run);
    return !s.stopped();
}

void ScanSubFolders(Run& s, FolderRun& run, const std::string& source, const std::string& target) {
    if (s.stopped()) return;
    const std::string src = CollapseBackslashes(source, s.place.paths);
    const std::string tgt = CollapseBackslashes(target, s.place.paths);
    if (!run.sourceListing) {
        auto listed = run.sourceRoot->list();
        if (!listed) return;
        run.sourceListing = std::move(*listed);
    }
    std::vector<FileId> ancestors{run.sourceId};
    walkLevel(s, run,
              Level{src, tgt, run.sourceRoot, run.targetRoot, ancestors, holdsSystemWord(tgt),
                    run.rootNames},
              *run.sourceListing);
}

namespace {

// Whether a folder is one of the folders on the way down to it (a bind mount
// can make a tree its own subfolder).
bool isAncestor(const std::vector<FileId>& ancestors, const FileId& id) {
    return std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end();
}

// A subfolder the walk goes into, with its mirror and its entries; or why not.
struct Subfolder {
    std::shared_ptr<Folder> source, target;
    FileId id;
    std::vector<DirEntry> entries;
    bool skip = false;          // passed over without a word
    std::string failed, cause;  // reported: what, and why
};

Subfolder failedAt(std::string path, std::string cause) {
    Subfolder sub;
    sub.failed = std::move(path);
    sub.cause = std::move(cause);
    return sub;
}

// Makes the mirror of subfolder name (before the skip test: a skipped folder
// still gets one), opens both, and lists the source's.
Subfolder openSubfolder(FolderRun& run, const Level& level, const std::string& name,
                        const std::string& targetName, const std::string& xPath,
                        const std::string& xTarget) {
    Subfolder sub;
    std::string cause;
    auto mirror = prepareTargetFolder(*level.targetDir, targetName, cause);
    if (!mirror) return failedAt(xTarget, cause);
    sub.target = std::move(*mirror);

    auto opened = level.sourceDir->openFolder(name);
    sub.id = opened ? (*opened)->info().id : FileId{};
    sub.skip = (opened && sub.id == run.targetId) || level.targetWordy || holdsSystemWord(xPath);
    if (sub.skip) return sub;
    if (!opened) return failedAt(xPath, openFailure(opened.error()));
    // A mirror folder that is a folder of the source (the source inside the
    // target, or a bind mount): writing there would change the source tree.
    if (!run.inPlace && isAncestor(level.ancestors, sub.target->info().id))
        return failedAt(xTarget, "target folder lies inside the source");
    if (isAncestor(level.ancestors, sub.id))
        return failedAt(xPath, "folder is one of the folders that hold it");
    sub.source = std::move(*opened);
    if (sub.id.device != level.ancestors.back().device) {
        if (const std::string fs = sub.source->pseudoFileSystem(); !fs.empty())
            return failedAt(xPath, "folder is on a pseudo file system (" + fs + ")");
    }
    auto listed = sub.source->list();
    if (!listed) return failedAt(xPath, describe("cannot list folder", listed.error()));
    sub.entries = std::move(*listed);
    return sub;
}

void walkLevel(Run& s, FolderRun& run, const Level& level, const std::vector<DirEntry>& entries) {
    for (const DirEntry& x : entries) {
        if (x.kind != FileKind::Folder) continue;
        s.view().yield();
        if (s.stopped()) return;
        const std::string xPath = joinPath(level.source, x.name, s.place.paths);
        std::string refusedAs;
        auto targetName = targetNameFor(s, run, level.names, x.name, &refusedAs);
        if (!targetName) {
            if (inRunsShard(s, xPath) &&
                reportInOrder(s, run, xPath, targetName.error().what,
                              joinPath(level.target, refusedAs, s.place.paths)) == Step::StopPass)
                return;
            continue;
        }
        const std::string xTarget =
            Normaliseer(s, joinPath(level.target, *targetName, s.place.paths));
        if (xTarget.empty()) return;
        Subfolder sub = openSubfolder(run, level, x.name, *targetName, xPath, xTarget);
        if (sub.skip) continue;
        if (!sub.cause.empty()) {
            // One shard tells of a folder that every shard met: the one whose part
            // the folder's path is in.
            if (inRunsShard(s, xPath) &&
                reportInOrder(s, run, sub.failed, sub.cause, xTarget) == Step::StopPass)
                return;
            continue;
        }
        std::set<std::string> names;  // given in the new level's target folder
        if (handleFiles(s, run, xPath, sub.source, sub.entries, xTarget, sub.target, false,
                        names) == Step::StopPass)
            return;
        level.ancestors.push_back(sub.id);
        const std::string below = CollapseBackslashes(xPath, s.place.paths);
        const std::string belowTarget = CollapseBackslashes(xTarget, s.place.paths);
        walkLevel(s, run,
                  Level{below, belowTarget, sub.source, sub.target, level.ancestors,
                        holdsSystemWord(belowTarget), names},
                  sub.entries);
        level.ancestors.pop_back();
        if (s.stopped()) return;
    }
}

}  // namespace
}  // namespace qm
