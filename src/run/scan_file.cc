/*
 * Decides whether a file may be transformed and carries a single file through that work.
 * admissionOf only judges; admitFileWithReason adds the log line and the skip count. ScanFile runs
 * the admission, announces the file, performs the work and then shows the hits, in that order, so
 * a declined file never opens the output folder and a failed one adds no hits. Its result carries
 * the path, the reason and either an error or the finished work.
 */
#include "run/scan_file.h"

#include <algorithm>

#include "core/engine.h"
#include "run/captions.h"
#include "run/failures.h"
#include "run/file_monitor.h"
#include "run/path_helpers.h"
#include "run/run.h"
#include "run/run_log.h"

namespace qm {
namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test must come first: with a shorter text the subtraction would wrap and substr
    // would throw.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

const char* skipReasonText(SkipReason reason) {
    switch (reason) {
        case SkipReason::None:
            return "";
        case SkipReason::OwnName:
            return "the program's own name";
        case SkipReason::OwnProgram:
            return "the program itself";
        case SkipReason::SystemFolder:
            return "in a system folder";
        case SkipReason::ChangedDuringRun:
            return "changed since the run was armed";
        case SkipReason::NameEnding:
            return "name ends in \"cle\"";
    }
    return "";
}

AdmissionDecision admissionOf(const Run& s, const std::string& FileName,
                              const std::string& FolderPath, const FileInfo& info) {
    auto declined = [](SkipReason r) { return AdmissionDecision{Admission::Declined, r}; };
    const std::string ext = GetExtensie(FileName);
    // Length of the name without its extension and one more character: 13 characters with an
    // extension of 3 give 9. Signed, so that an extension as long as the name gives -1 and not a
    // huge number.
    const int64_t n = int64_t(FileName.size()) - int64_t(ext.size()) - 1;
    if (n == 9 && FileName.compare(0, 9, "Quillmask") == 0) return declined(SkipReason::OwnName);
    if (FileName == s.place.programName + ".exe") return declined(SkipReason::OwnProgram);
    const std::string folder = toUpperAscii(FolderPath);
    // The words are looked for anywhere in the upper-cased path, so a match in a parent folder
    // declines the files below it too.
    for (const char* word : {"RECYCLED", "RECYCLER", "SYSTEM VOLUME INFORMATION", "_RESTORE"})
        if (folder.find(word) != std::string::npos) return declined(SkipReason::SystemFolder);
    if (info.mtime >= s.request.armedAt) return declined(SkipReason::ChangedDuringRun);
    // Tested last, so a file that also meets an earlier rule is Declined and stays out of the skip
    // count.
    if (endsWith(FileName, "cle")) return {Admission::DeclinedCounted, SkipReason::NameEnding};
    return {};
}

Admission decideAdmission(const Run& s, const std::string& FileName, const std::string& FolderPath,
                          const FileInfo& info) {
    return admissionOf(s, FileName, FolderPath, info).admission;
}

void logDeclined(Run& s, const std::string& path, SkipReason reason) {
    // gLog tests Log_SET itself; testing it here as well spares building the text when logging is
    // off.
    if (s.Log_SET) gLog(s, "SKIP " + path + ": " + skipReasonText(reason));
}

void countNameSkip(Run& s, const std::string& FileName) {
    if (s.Log_SET) gLog(s, "SKIP " + FileName);
    s.N_Files_Skipped.increment();
}

AdmissionDecision admitFileWithReason(Run& s, const std::string& FileName,
                                      const std::string& FolderPath, const FileInfo& info) {
    const AdmissionDecision d = admissionOf(s, FileName, FolderPath, info);
    // The two kinds of refusal differ in their traces: a counted one logs the bare name and raises
    // N_Files_Skipped, a plain one logs the full path with its reason and leaves the count alone.
    if (d.admission == Admission::DeclinedCounted) countNameSkip(s, FileName);
    if (d.admission == Admission::Declined)
        logDeclined(s, joinPath(FolderPath, FileName, s.place.paths), d.reason);
    return d;
}

Admission admitFile(Run& s, const std::string& FileName, const std::string& FolderPath,
                    const FileInfo& info) {
    return admitFileWithReason(s, FileName, FolderPath, info).admission;
}

bool showFileStarting(Run& s, const std::string& path) {
    s.view().setLabel(Label::Files, path);
    s.view().yield();
    // Read after the yield, since Exit may have been pressed during it.
    return !s.stopped();
}

// Adds the hits but not the file: N_Files_Done is shown as it stands, so any raise of it has to
// come before this call to be seen in the caption.
void showFileTransformed(Run& s, const std::string& path, uint64_t hits) {
    s.Hits_Per_File.addEach(hits);
    s.N_Hits.addEach(hits);
    s.view().setLabel(Label::TotalFiles,
                      countsCaption(s.N_Files_Done.value(), s.N_Files_Skipped.value(), "Sipped"));
    s.view().setLabel(Label::Percentage, hitsCaption(s.N_Hits.value(), s.request.logStatus));
    gLog(s, path + "  ----  Hits: " + std::to_string(s.Hits_Per_File.value()));
    s.view().yield();
}

ScanFileResult ScanFile(Run& s, const Engine& engine, const std::string& FileName,
                        const std::string& FolderPath, const std::string& outputFolder,
                        bool inPlace) {
    ScanFileResult res;
    res.path = Normaliseer(s, joinPath(FolderPath, FileName, s.place.paths));
    // res is captured by reference, so a plain return would try to copy it; the move hands on the
    // path, info and reason gathered so far together with the error. Nothing may use res
    // afterwards.
    auto ended = [&res](IoError e) {
        res.result = std::move(e);
        return std::move(res);
    };
    if (res.path.empty()) return ended(stopOutcome());
    auto folder = s.disk().openFolder(FolderPath);
    if (!folder) return ended(failureOf("cannot read", folder.error()));
    const FileInfo info = (*folder)->statAt(FileName);
    if (info.kind != FileKind::File) {
        return ended(failureWith(info.kind == FileKind::Missing ? "cannot read: No such file"
                                                                : "cannot read: not a plain file"));
    }
    res.info = info;
    const AdmissionDecision admission = admitFileWithReason(s, FileName, FolderPath, info);
    res.reason = admission.reason;
    // Returns without work and without setting an error; the reason tells the caller why.
    if (admission.admission != Admission::Admitted) return res;

    if (!showFileStarting(s, res.path)) return ended(stopOutcome());
    auto output = s.disk().openFolder(outputFolder);
    if (!output) return ended(failureOf("cannot write", output.error()));
    auto work = std::make_unique<FileWork>();
    work->kind = FileWork::Kind::Transform;
    // The folder in which the file was checked is passed on, rather than opened again by its path.
    work->sourceFolder = std::move(*folder);
    work->name = FileName;
    work->source = res.path;
    work->info = info;
    work->targetFolder = std::move(*output);
    work->inPlace = inPlace;
    work->threads = s.request.threads;
    work->hashing = s.report != nullptr;
    work->windows1252 = s.windows1252;
    FileMonitor monitor(s);
    performWork(engine, *work, monitor);
    if (!work->succeeded()) return ended(work->result.error());
    // Set only after success, to the size seen before the work began.
    s.BytePos = int64_t(info.size);
    showFileTransformed(s, res.path, work->hits);
    res.work = std::move(work);
    return res;
}

}  // namespace qm
