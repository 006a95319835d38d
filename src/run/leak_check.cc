#include "run/leak_check.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/disk.h"
#include "run/folder_walk.h"
#include "run/path_helpers.h"
#include "run/run.h"
#include "run/run_log.h"
#include "run/run_report.h"
#include "run/scan_file.h"
#include "run/single_file_run.h"

namespace qm {
namespace {

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// A file of the target to search, and what the search found.
struct TargetFile {
    std::shared_ptr<Folder> folder;
    std::string name, path;
    Result<LeakReport> found = IoError{};
};

// Every plain file below folder, depth first, with its path relative to it,
// the folders kept open; enter says which folders are walked. Links and
// special files are never opened.
void gatherFiles(const std::shared_ptr<Folder>& folder, const std::string& relative,
                 std::vector<TargetFile>& out,
                 const std::function<bool(const std::string&)>& enter) {
    auto listed = folder->list();
    if (!listed) return;
    for (const DirEntry& e : *listed) {
        const std::string path = joined(relative, e.name);
        if (e.kind == FileKind::File) {
            out.push_back({folder, e.name, path});
        } else if (e.kind == FileKind::Folder && enter(path)) {
            auto sub = folder->openFolder(e.name);
            if (sub) gatherFiles(std::shared_ptr<Folder>(std::move(*sub)), path, out, enter);
        }
    }
}

void tellFinding(Run& r, const std::string& path, const std::string& text, uint64_t row,
                 uint64_t offset, const std::string& form) {
    ++r.N_Leaks;
    const std::string line = "LEAK " + path + ": " + text;
    r.view().notice(line);
    gLog(r, line);
    if (r.report != nullptr) r.report->leak({path, row, offset, form});
}

}  // namespace

std::shared_ptr<const LeakSearcher> leakSearcherFor(const ReplacementTable& table, uint8_t joker) {
    std::vector<LeakRow> rows;
    for (int32_t i = 0; i < table.N_Replacements && i < int32_t(table.LeftBytes.size()); ++i) {
        LeakRow row;
        row.left = table.LeftBytes[size_t(i)];
        row.wildcard = table.jokerLeft(i) && joker != 0;
        row.wildcardByte = char(joker);
        rows.push_back(std::move(row));
    }
    return std::make_shared<const LeakSearcher>(leakNeedles(rows));
}

std::set<std::string> filesARunMakes(Run& r) {
    std::set<std::string> out;
    auto root = r.disk().openFolder(r.request.source);
    if (!root) return out;
    const FileId target = r.disk().stat(r.request.target).id;
    const char sep = r.place.paths.separator;
    const bool inPlace = target.known() && target == (*root)->info().id;
    if (inPlace) return out;  // nothing to miss: the files are where they were
    std::vector<TargetFile> files;
    gatherFiles(std::shared_ptr<Folder>(std::move(*root)), "", files, [&](const std::string& path) {
        const FileInfo info = r.disk().stat(joinPath(r.request.source, path, r.place.paths));
        return !(target.known() && info.id == target) && !holdsSystemWord(path);
    });
    for (const TargetFile& f : files) {
        const std::string parent =
            parentFolderName(joinPath(r.request.source, f.path, r.place.paths), sep);
        if (extensionAdmitted(r.request.extensions, f.name) &&
            admissionOf(r, f.name, parent, f.folder->statAt(f.name)).admission !=
                Admission::Admitted)
            continue;
        out.insert(f.path);
    }
    return out;
}

namespace {

void search(const LeakSearcher& searcher, TargetFile& f) {
    auto file = f.folder->openFile(f.name);
    if (!file) {
        f.found = file.error();
        return;
    }
    f.found = checkLeaks(searcher, **file);
}

// The files searched side by side on up to `threads` threads; the searcher is
// shared, each file's scan is its own.
void searchAll(const LeakSearcher& searcher, std::vector<TargetFile>& files, int threads) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) search(searcher, files[i]);
    };
    std::vector<std::thread> pool;
    const size_t extra = std::min<size_t>(size_t(std::max(1, threads)) - 1, files.size());
    for (size_t t = 0; t < extra; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

}  // namespace

uint64_t checkTarget(Run& r, const LeakSearcher& searcher, const std::set<std::string>& expected) {
    const uint64_t before = r.N_Leaks;
    std::vector<TargetFile> files;
    if (auto root = r.disk().openFolder(r.request.target))
        gatherFiles(std::shared_ptr<Folder>(std::move(*root)), "", files,
                    [](const std::string&) { return true; });
    // The report, where it lies in the target, is the run's own.
    const std::string& report = r.request.proofs.reportPath;
    // A shard searches its own part of the target: the other shards search
    // theirs, and their files may still be on the way.
    std::erase_if(files, [&](const TargetFile& f) {
        return (!report.empty() && joinPath(r.request.target, f.path, r.place.paths) == report) ||
               !inShard(r.request.shard, f.path);
    });
    searchAll(searcher, files, r.request.threads);

    std::set<std::string> seen;
    for (TargetFile& f : files) {
        seen.insert(f.path);
        if (!f.found) {
            tellFinding(r, f.path, "cannot be read: " + f.found.error().what, 0, 0, "unread");
            continue;
        }
        for (const LeakFinding& finding : f.found->findings) {
            const std::string form(leakFormName(finding.form));
            tellFinding(r, f.path,
                        "row " + std::to_string(finding.row) + " at byte " +
                            std::to_string(finding.offset) + " (" + form + ")",
                        finding.row, finding.offset, form);
        }
        // So many that the rest was not looked for: the file is one finding more.
        if (f.found->truncated) tellFinding(r, f.path, "more findings, not listed", 0, 0, "more");
    }
    for (const std::string& path : expected)
        if (!seen.count(path)) tellFinding(r, path, "missing from the target", 0, 0, "missing");
    return r.N_Leaks - before;
}

}  // namespace qm
