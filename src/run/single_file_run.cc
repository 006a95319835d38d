/*
 * Runs one source file through ScanFile and puts the output at the target path. The source is
 * resolved, sized and logged first; the output is then built in the target's folder and placed
 * only when the scan came out as transformed. A failed or declined file is reported instead. The
 * closing captions follow in each of these cases, and only a stop before the scan skips them.
 */
#include "run/single_file_run.h"

#include "platform/clock.h"
#include "platform/disk.h"
#include "run/captions.h"
#include "run/failures.h"
#include "run/file_work.h"
#include "run/path_helpers.h"
#include "run/report_steps.h"
#include "run/run.h"
#include "run/run_log.h"
#include "run/scan_file.h"

namespace qm {

std::string parentFolderName(const std::string& path, char separator) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == separator) --end;  // trailing separators
    // Searching from end - 1 ignores trailing separators: "/a/b//" gives "/a". For an empty path
    // end - 1 wraps to npos, and rfind finds nothing.
    const size_t p = path.rfind(separator, end - 1);
    if (p == std::string::npos) return {};
    if (p == 0) return end > 1 ? std::string(1, separator) : std::string();  // below the root
    if (separator == '\\' && p == 2 && path[1] == ':')
        return end > 3 ? path.substr(0, 3) : std::string();  // below a drive root
    return path.substr(0, p);
}

std::string fileNameOf(const std::string& path, char separator) {
    const size_t p = path.rfind(separator);
    return p == std::string::npos ? path : path.substr(p + 1);
}

void ScanSingleFile(Run& s, const Engine& engine, const std::string& source,
                    const std::string& target) {
    const char sep = s.place.paths.separator;
    const int64_t start = s.clock().runTimeNanos();
    s.ProgressBar1.visible = true;
    s.ProgressBar1.setValue(0);
    s.view().showProgress(s.ProgressBar1);

    // The file the user named may be reached through a link; the link is theirs to name.
    std::string file = source;
    // Folder and name are taken from the file behind the link. When it can't be resolved, the path
    // stays as given.
    if (s.disk().lstat(source).kind == FileKind::Symlink) {
        if (auto real = s.disk().canonical(source)) file = *real;
    }
    const FileInfo info = s.disk().stat(file);
    std::string folder = parentFolderName(file, sep);
    if (folder.empty()) folder = ".";
    const std::string name = fileNameOf(file, sep);

    s.view().yield();
    if (s.stopped()) return;

    // Must come before the add: Bytes_Done then holds the total without this file.
    s.Bytes_Done = s.Bytes_Total;
    s.Bytes_Total.add(int64_t(info.size));
    gLog(s, joinPath(folder, name, s.place.paths));

    s.Hits_Per_File.set(0);
    std::string targetFolder = parentFolderName(target, sep);
    if (targetFolder.empty()) targetFolder = ".";
    // Target and source one file, whatever the paths say.
    const FileInfo there = s.disk().stat(target);
    // An unknown id proves nothing, so such a target counts as another file, as does one that is
    // missing.
    const bool inPlace = there.kind == FileKind::File && there.id.known() && there.id == info.id;
    ScanFileResult r = ScanFile(s, engine, name, folder, targetFolder, inPlace);
    if (r.outcome() == ScanOutcome::Transformed) {
        // ScanFile was told only the target's folder, so the name has to be set before the work is
        // placed.
        r.work->targetName = fileNameOf(target, sep);
        const Status placed = placeAndNote(s, *r.work, r.path, target);
        reportFile(s, r.path, placed ? FileAction::Transformed : FileAction::Failed,
                   placed ? std::string() : placed.error().what, r.info, r.work.get());
    } else if (r.outcome() == ScanOutcome::Failed) {
        // A result without a path is recorded under the name the user gave.
        recordFailure(s, r.path.empty() ? source : r.path, r.result.error().what);
        reportFile(s, r.path.empty() ? source : r.path, FileAction::Failed, r.result.error().what,
                   r.info, nullptr);
    } else if (r.outcome() == ScanOutcome::Declined) {
        reportFile(s, r.path, FileAction::Skipped, skipReasonText(r.reason), r.info, nullptr);
    }
    // Set whatever the outcome, a failed or declined file included.
    s.N_Files_Done.set(1);

    const Elapsed elapsed = elapsedBetween(start, s.clock().runTimeNanos());
    s.view().setLabel(Label::TotalFiles, "Scanned: 1 ");
    s.view().setLabel(Label::Tijd, elapsedCaption(elapsed));
    s.view().setLabel(Label::Percentage, hitsCaption(s.N_Hits.value(), "Done !"));
    if (s.ProgressBar1.setValue(progressValue(s.Bytes_Total, s.Progress_Exponent)))
        s.view().showProgress(s.ProgressBar1);
    s.view().yield();
}

}  // namespace qm
