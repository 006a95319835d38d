#include "run/scan_file.h"

#include <algorithm>
#include <cctype>

#include "core/engine.h"
#include "run/failures.h"
#include "run/pacer.h"
#include "run/path_helpers.h"
#include "run/run_log.h"
#include "run/session.h"

namespace qm {
namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Progress and the running hit count while a file is read, on the pacer's beat.
class FileMonitor : public ScanMonitor {
public:
    explicit FileMonitor(Session& s) : s_(s), pacer_(s.clock()), hitsBefore_(s.N_Hits) {}

    bool check(uint64_t position, uint64_t hits) override {
        s_.BytePos = int64_t(position);
        if (!pacer_.due()) return s_.Beeindigd;
        if (s_.ProgressBar1.setValue(
                progressValue(s_.Bytes_Done + s_.BytePos, s_.Progress_Exponent)))
            s_.view().showProgress(s_.ProgressBar1);
        if (hits != shownHits_) {
            // The caption counts the hits before the latest one.
            Counter32 before = hitsBefore_;
            before.addEach(hits - 1);
            s_.view().setLabel(Label::Percentage,
                               "Hits: " + std::to_string(before.value()) + "\r\n" + s_.LogStatus);
            shownHits_ = hits;
        }
        s_.view().yield();
        return s_.Beeindigd;
    }

private:
    Session& s_;
    Pacer pacer_;
    Counter32 hitsBefore_;
    uint64_t shownHits_ = 0;
};

}  // namespace

Admission admitFile(Session& s, const std::string& FileName, const std::string& FolderPath,
                    const FileInfo& info) {
    const std::string ext = GetExtensie(FileName);
    const int64_t n = int64_t(FileName.size()) - int64_t(ext.size()) - 1;
    if (n == 9 && FileName.compare(0, 9, "Quillmask") == 0) return Admission::Declined;
    if (FileName == s.io.programName + ".exe") return Admission::Declined;
    const std::string folder = upper(FolderPath);
    for (const char* word : {"RECYCLED", "RECYCLER", "SYSTEM VOLUME INFORMATION", "_RESTORE"})
        if (folder.find(word) != std::string::npos) return Admission::Declined;
    if (info.mtime >= s.StartTime) return Admission::Declined;
    if (endsWith(FileName, "cle")) {
        if (s.Log_SET) gLog(s, "SKIP " + FileName);
        s.N_Files_Skipped.increment();
        return Admission::DeclinedCounted;
    }
    return Admission::Admitted;
}

ScanFileResult ScanFile(Session& s, const Engine& engine, const std::string& FileName,
                        const std::string& FolderPath, const std::string& outputFolder) {
    ScanFileResult res;
    res.path = Normaliseer(s, joinPath(FolderPath, FileName, s.io.paths));
    if (res.path.empty()) {
        res.outcome = ScanOutcome::Stopped;
        return res;
    }
    const FileInfo info = s.disk().lstat(res.path);
    if (info.kind != FileKind::File) {
        res.outcome = ScanOutcome::Failed;
        res.cause = info.kind == FileKind::Missing ? "cannot read: No such file" : "cannot read: not a plain file";
        return res;
    }
    if (admitFile(s, FileName, FolderPath, info) != Admission::Admitted) return res;

    s.view().setLabel(Label::Files, res.path);
    s.view().yield();
    if (s.Beeindigd) {
        res.outcome = ScanOutcome::Stopped;
        return res;
    }

    auto in = s.disk().openRead(res.path);
    if (!in) {
        res.outcome = ScanOutcome::Failed;
        res.cause = describe("cannot read", in.error());
        return res;
    }
    auto temp = createTempFile(s.disk(), outputFolder, info.mode & 07777);
    if (!temp) {
        res.outcome = ScanOutcome::Failed;
        res.cause = describe("cannot write", temp.error());
        res.diskFull = temp.error().kind == IoError::Kind::NoSpace;
        return res;
    }

    FileMonitor monitor(s);
    const ScanResult scan = engine.scan(**in, *temp->file, monitor);
    Status closed = temp->file->close();
    auto discard = [&](ScanOutcome outcome) {
        (void)s.disk().removeFile(temp->path);
        res.outcome = outcome;
        return res;
    };
    switch (scan.status) {
        case ScanStatus::Stopped:
            return discard(ScanOutcome::Stopped);
        case ScanStatus::ReadFailed:
            res.cause = describe("cannot read", scan.error);
            return discard(ScanOutcome::Failed);
        case ScanStatus::WriteFailed:
            res.cause = describe("cannot write", scan.error);
            res.diskFull = scan.error.kind == IoError::Kind::NoSpace;
            return discard(ScanOutcome::Failed);
        case ScanStatus::Completed:
            break;
    }
    if (!closed) {
        res.cause = describe("cannot write", closed.error());
        res.diskFull = closed.error().kind == IoError::Kind::NoSpace;
        return discard(ScanOutcome::Failed);
    }

    s.Hits_Per_File.addEach(scan.hits);
    s.N_Hits.addEach(scan.hits);
    s.BytePos = int64_t(scan.bytesRead);
    s.view().setLabel(Label::TotalFiles, "Scanned: " + std::to_string(s.N_Files_Done.value()) +
                                             "\r\nSipped: " +
                                             std::to_string(s.N_Files_Skipped.value()));
    s.view().setLabel(Label::Percentage,
                      "Hits: " + std::to_string(s.N_Hits.value()) + "\r\n" + s.LogStatus);
    gLog(s, res.path + "  ----  Hits: " + std::to_string(s.Hits_Per_File.value()));
    s.view().yield();
    res.outcome = ScanOutcome::Transformed;
    res.tempPath = temp->path;
    return res;
}

}  // namespace qm
