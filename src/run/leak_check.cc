#include "run/leak_check.h"

#include <functional>
#include <vector>

#include "platform/disk.h"
#include "run/folder_walk.h"
#include "run/path_helpers.h"
#include "run/run.h"
#include "run/run_log.h"
#include "run/run_report.h"
#include "run/scan_file.h"

namespace qm {
namespace {

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Every plain file below root, depth first, with its path relative to root;
// links and special files are never opened.
void eachFile(Folder& root, const std::string& relative,
              const std::function<void(Folder&, const DirEntry&, const std::string&)>& visit,
              const std::function<bool(const std::string&)>& enter) {
    auto listed = root.list();
    if (!listed) return;
    for (const DirEntry& e : *listed) {
        const std::string path = joined(relative, e.name);
        if (e.kind == FileKind::File) {
            visit(root, e, path);
        } else if (e.kind == FileKind::Folder && enter(path)) {
            auto sub = root.openFolder(e.name);
            if (sub) eachFile(**sub, path, visit, enter);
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
    eachFile(
        **root, "",
        [&](Folder& folder, const DirEntry& e, const std::string& path) {
            const std::string full = joinPath(r.request.source, path, r.place.paths);
            std::string parent = full.substr(0, full.size() - e.name.size());
            if (!parent.empty() && parent.back() == sep && parent.size() > 1) parent.pop_back();
            if (extensionAdmitted(r.request.extensions, e.name) &&
                admissionOf(r, e.name, parent, folder.statAt(e.name)).admission !=
                    Admission::Admitted)
                return;
            out.insert(path);
        },
        [&](const std::string& path) {
            const FileInfo info = r.disk().stat(joinPath(r.request.source, path, r.place.paths));
            if (target.known() && info.id == target) return false;  // its own target
            const std::string u = toUpperAscii(path);
            return u.find("RECYCLER") == std::string::npos &&
                   u.find("RECYCLED") == std::string::npos &&
                   u.find("SYSTEM VOLUME INFORMATION") == std::string::npos;
        });
    return out;
}

uint64_t checkTarget(Run& r, const LeakSearcher& searcher, const std::set<std::string>& expected) {
    const uint64_t before = r.N_Leaks;
    std::set<std::string> seen;
    auto root = r.disk().openFolder(r.request.target);
    if (root) {
        const std::string& report = r.request.proofs.reportPath;
        eachFile(
            **root, "",
            [&](Folder& folder, const DirEntry& e, const std::string& path) {
                seen.insert(path);
                if (joinPath(r.request.target, path, r.place.paths) == report) return;
                auto file = folder.openFile(e.name);
                if (!file) {
                    tellFinding(r, path, "cannot be read: " + file.error().what, 0, 0, "unread");
                    return;
                }
                auto found = checkLeaks(searcher, **file);
                if (!found) {
                    tellFinding(r, path, "cannot be read: " + found.error().what, 0, 0, "unread");
                    return;
                }
                for (const LeakFinding& f : found->findings) {
                    const std::string form(leakFormName(f.form));
                    tellFinding(r, path,
                                "row " + std::to_string(f.row) + " at byte " +
                                    std::to_string(f.offset) + " (" + form + ")",
                                f.row, f.offset, form);
                }
            },
            [](const std::string&) { return true; });
    }
    for (const std::string& path : expected)
        if (!seen.count(path)) tellFinding(r, path, "missing from the target", 0, 0, "missing");
    return r.N_Leaks - before;
}

}  // namespace qm
