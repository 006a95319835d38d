/*
 * Merges the reports of a run's shards into one report of the whole run. readPart checks a part
 * line by line and gives its file and leak lines sort keys; checkWhole makes sure the parts are of
 * one run and that no shard is missing or there twice; mergeReports then sorts the kept lines by
 * key and adds up the numbers. The keys bring back the order of the walk and of the leak check
 * without looking at the folders again. A refusal at any step ends the merge with a text that says
 * why.
 */
#include "run/report_merge.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "run/report_text.h"
#include "run/report_writer.h"
#include "run/shard.h"

namespace qm {
namespace {

using Json = nlohmann::ordered_json;

IoError wrong(std::string what) {
    return IoError{IoError::Kind::Other, 0, std::move(what)};
}

// A line kept as it was written, with the key that puts it in its place.
struct Keyed {
    // The key holds raw bytes with 0 and 1 as marks; it is only compared, never written out.
    std::string key, line;
    std::string path;  // the report path, for the messages
};

// One shard's report after reading. The run line is held without its shard key, which is in shard
// instead. readPart returns no Part without a summary, so summed can use it unchecked.
struct Part {
    std::string name;
    Json run;
    Shard shard;
    std::vector<std::string> warnings;
    std::vector<Keyed> files, leaks;
    std::map<uint64_t, RowRecord> rows;
    std::optional<SummaryRecord> summary;
};

// The walk's reasons for a folder it could not go into (run/folder_walk.cc);
// such a folder's line stands where the folder's own lines would.
constexpr const char* kFolderFailures[] = {"cannot list folder", "not a folder any more",
                                           "folder is one of the folders that hold it",
                                           "folder is on a pseudo file system"};

// Walk order: in a folder its files, by name, before its subfolders, by
// name. Each name ends in a 0 byte (no name holds one), so a name sorts
// before the longer names it begins; a file's name begins with 0, a folder's
// with 1. The source's own line (it could not be listed) comes first.
std::optional<std::string> walkKey(std::string_view text, bool folder) {
    const std::optional<std::string> path = reportPathBytes(text);
    if (!path || path->empty()) return std::nullopt;
    // "b.txt" becomes 0 "b.txt" 0, and "a/c" becomes 1 "a" 0 0 "c" 0. The first byte puts b.txt
    // before everything in folder a, though "a" is the smaller name.
    std::string key;
    size_t from = 0;
    for (size_t cut; (cut = path->find('/', from)) != std::string::npos; from = cut + 1)
        key += '\1' + path->substr(from, cut - from) + '\0';
    key += (folder ? '\1' : '\0') + path->substr(from) + '\0';
    return key;
}

// The walk key of a file line; a folder's failure is told by its reason, or
// by its path in the target (the mirror that could not be made).
std::optional<std::string> fileKey(const Json& run, const Json& line) {
    const auto path = line.find("path");
    if (path == line.end() || !path->is_string()) return std::nullopt;
    const std::string text = path->get<std::string>();
    // The empty key is smaller than any other, which puts the source's own line first.
    if (text == run.value("source", std::string())) return std::string();
    const std::string target = run.value("target", std::string()) + "/";
    const bool failed = line.value("action", std::string()) == "failed";
    // The mirror of folder "a" gets the key 1 "a" 0, which the keys of all files below "a" begin
    // with, so its line stands just before theirs.
    if (failed && text.size() > target.size() && text.starts_with(target))
        return walkKey(std::string_view(text).substr(target.size()), true);
    const std::string reason = line.value("reason", std::string());
    const bool folder =
        failed && std::any_of(std::begin(kFolderFailures), std::end(kFolderFailures),
                              [&](const char* f) { return reason.starts_with(f); });
    // Only the beginning of the reason is compared, so a reason may go on with details after the
    // known words.
    return walkKey(text, folder);
}

// The leak check's order: the files it searched in the order of the target's
// entries (byte order, files and folders together), the missing files after
// them in byte order of their paths.
std::optional<std::string> leakKey(std::string_view text, bool missing) {
    std::optional<std::string> path = reportPathBytes(text);
    if (!path) return std::nullopt;
    if (missing) return '\1' + *path;
    // With "/" as a 0 byte a folder sorts by its own name: "a/b" comes before "a.txt", as entry
    // "a" comes before entry "a.txt". As plain text "." is smaller than "/" and would turn them
    // round.
    std::replace(path->begin(), path->end(), '/', '\0');
    return '\0' + *path + '\0';
}

// False when the key is absent or its value is negative, a fraction or no number; out is then left
// as it was.
bool number(const Json& j, const char* key, uint64_t& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_unsigned()) return false;
    out = it->get<uint64_t>();
    return true;
}

std::optional<ReportOutcome> outcomeNamed(const std::string& name) {
    for (ReportOutcome o : {ReportOutcome::Done, ReportOutcome::Failed, ReportOutcome::Interrupted,
                            ReportOutcome::Fatal})
        if (name == reportOutcomeName(o)) return o;
    return std::nullopt;
}

// All or nothing: one field absent or of the wrong type, or an unknown outcome name, gives no
// summary. The iterators are tested against end before they are used, so the order of the
// conditions matters.
std::optional<SummaryRecord> summaryOf(const Json& j) {
    SummaryRecord s;
    const auto outcome = j.find("outcome");
    const auto exit = j.find("exit");
    const auto seconds = j.find("seconds");
    if (!number(j, "scanned", s.scanned) || !number(j, "skipped", s.skipped) ||
        !number(j, "copied", s.copied) || !number(j, "transformed", s.transformed) ||
        !number(j, "failed", s.failed) || !number(j, "hits", s.hits) ||
        !number(j, "leaks", s.leaks) || outcome == j.end() || !outcome->is_string() ||
        exit == j.end() || !exit->is_number_integer() || seconds == j.end() ||
        !seconds->is_number())
        return std::nullopt;
    const auto o = outcomeNamed(outcome->get<std::string>());
    if (!o) return std::nullopt;
    s.outcome = *o;
    s.exitCode = exit->get<int>();
    s.seconds = seconds->get<double>();
    return s;
}

Result<Part> readPart(const ReportPart& in) {
    Part p;
    p.name = in.name;
    size_t number_ = 0;
    bool haveRun = false;
    for (size_t from = 0; from < in.text.size();) {
        // The last line may lack its line break. An empty line in the middle is not skipped: it
        // does not parse and the part is refused.
        size_t end = in.text.find('\n', from);
        if (end == std::string::npos) end = in.text.size();
        const std::string line = in.text.substr(from, end - from);
        from = end + 1;
        ++number_;
        const std::string where = in.name + " line " + std::to_string(number_);
        // With false as the third argument bad JSON comes back as a discarded value instead of an
        // exception.
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("type") || !j["type"].is_string())
            return wrong(where + " is not a report line");
        const std::string type = j["type"].get<std::string>();
        // The run line must come first because fileKey needs its source and target to place the
        // file lines.
        if (!haveRun && type != "run") return wrong(in.name + " does not begin with a run line");
        if (p.summary) return wrong(where + " comes after the summary");
        if (type == "run") {
            if (haveRun) return wrong(where + " is a second run line");
            haveRun = true;
            p.run = j;
            if (const auto s = j.find("shard"); s != j.end()) {
                auto shard =
                    s->is_string() ? parseShard(s->get<std::string>()) : Result<Shard>(wrong(""));
                if (!shard) return wrong(where + " names no shard I/N");
                p.shard = *shard;
            }
            // The merged report stands for the whole run, so its run line names no shard.
            p.run.erase("shard");
        } else if (type == "row_warning") {
            p.warnings.push_back(line);
        } else if (type == "file" || type == "leak") {
            const auto path = j.find("path");
            std::optional<std::string> key;
            if (type == "file")
                key = fileKey(p.run, j);
            else if (path != j.end() && path->is_string())
                key =
                    leakKey(path->get<std::string>(), j.value("form", std::string()) == "missing");
            if (!key) return wrong(where + " has no path that reads back");
            (type == "file" ? p.files : p.leaks).push_back({*key, line, path->get<std::string>()});
        } else if (type == "row") {
            // Row numbers start at 1 and may come once in a part; a second line for a row would
            // otherwise replace the first unseen.
            RowRecord r;
            if (!number(j, "row", r.row) || !number(j, "hits", r.hits) ||
                !number(j, "files", r.files) || r.row == 0 || p.rows.count(r.row))
                return wrong(where + " is not a row line");
            p.rows[r.row] = r;
        } else if (type == "summary") {
            p.summary = summaryOf(j);
            if (!p.summary) return wrong(where + " is not a summary line");
        } else {
            return wrong(where + " is of an unknown type '" + type + "'");
        }
    }
    if (!haveRun) return wrong(in.name + " is empty: no run report");
    // The summary is a report's last line, so a part without one was cut short and its counts
    // cannot be relied on.
    if (!p.summary)
        return wrong(in.name + " has no summary: shard " + shardText(p.shard) + " did not finish");
    return p;
}

// The keys of the run line that must be the same in every part.
constexpr const char* kSameRun[] = {"version", "source",   "target",  "list",
                                    "rows",    "wildcard", "dry_run", "verify"};

// Needs at least one part. The first is the measure for the others, so an error names the part
// that differs from it.
Status checkWhole(const std::vector<Part>& parts) {
    const Part& first = parts.front();
    std::map<uint32_t, const Part*> byIndex;
    for (const Part& p : parts) {
        if (p.shard.count != first.shard.count)
            return wrong(p.name + " is shard " + shardText(p.shard) + " but " + first.name +
                         " is shard " + shardText(first.shard) + ": not shards of one run");
        // A key absent from both run lines counts as equal, since both give null; one that only
        // one part holds, with a value, is a difference.
        for (const char* key : kSameRun)
            if (p.run.value(key, Json()) != first.run.value(key, Json()))
                return wrong(p.name + " is of another run than " + first.name + ": its " + key +
                             " differs");
        const auto [it, fresh] = byIndex.emplace(p.shard.index, &p);
        if (!fresh)
            return wrong(it->second->name + " and " + p.name + " are both shard " +
                         shardText(p.shard));
    }
    std::string missing;
    // All gaps are gathered before the error is returned. With shards 1 and 3 of 4 present, 2 and
    // 4 are both named, and the comma between them picks the plural wording.
    for (uint32_t i = 1; i <= first.shard.count; ++i)
        if (!byIndex.count(i))
            missing += (missing.empty() ? "" : ", ") + shardText({i, first.shard.count});
    if (!missing.empty())
        return wrong("shard" + std::string(missing.find(',') != std::string::npos ? "s " : " ") +
                     missing + (missing.find(',') != std::string::npos ? " are" : " is") +
                     " missing");
    return {};
}

// Ranks the outcomes so that the worst part decides for the whole; a value outside the enum ranks
// with the worst.
int severity(ReportOutcome o) {
    switch (o) {
        case ReportOutcome::Done:
            return 0;
        case ReportOutcome::Failed:
            return 1;
        case ReportOutcome::Interrupted:
            return 2;
        case ReportOutcome::Fatal:
            return 3;
    }
    return 3;
}

SummaryRecord summed(const std::vector<Part>& parts) {
    SummaryRecord s;
    for (const Part& p : parts) {
        const SummaryRecord& t = *p.summary;
        s.scanned += t.scanned;
        s.skipped += t.skipped;
        s.copied += t.copied;
        s.transformed += t.transformed;
        s.failed += t.failed;
        s.hits += t.hits;
        s.leaks += t.leaks;
        // The longest part's time, not the sum: parts of 40 and 55 seconds give 55.
        s.seconds = std::max(s.seconds, t.seconds);
        if (severity(t.outcome) > severity(s.outcome)) s.outcome = t.outcome;
    }
    // The exit code is worked out from the merged outcome. Leaks turn 0 into 5 only when every
    // part is done; a failed run gives 1 with or without leaks. For the outcomes above those, the
    // highest code among the parts with that same outcome is taken, so a part that ended better
    // has no say.
    switch (s.outcome) {
        case ReportOutcome::Done:
            s.exitCode = s.leaks > 0 ? 5 : 0;
            break;
        case ReportOutcome::Failed:
            s.exitCode = 1;
            break;
        default:
            for (const Part& p : parts)
                if (p.summary->outcome == s.outcome)
                    s.exitCode = std::max(s.exitCode, p.summary->exitCode);
    }
    return s;
}

}  // namespace

Result<MergedReport> mergeReports(const std::vector<ReportPart>& in) {
    if (in.empty()) return wrong("no report to merge");
    std::vector<Part> parts;
    for (const ReportPart& r : in) {
        auto p = readPart(r);
        if (!p) return p.error();
        parts.push_back(std::move(*p));
    }
    // Must come before the lines are combined: sums over parts of different runs, or over a shard
    // given twice, would mean nothing.
    if (Status st = checkWhole(parts); !st) return st.error();
    // The order in which the reports were given no longer matters. The indexes are distinct by
    // now, and the lowest shard comes to the front, where its run line and warnings are taken
    // from.
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return a.shard.index < b.shard.index; });

    // These point into parts, which must not grow or be reordered from here on.
    std::vector<std::pair<const Keyed*, const Part*>> files, leaks;
    std::map<uint64_t, RowRecord> rows;
    for (const Part& p : parts) {
        for (const Keyed& f : p.files) files.push_back({&f, &p});
        for (const Keyed& l : p.leaks) leaks.push_back({&l, &p});
        for (const auto& [n, r] : p.rows) {
            // A row found in several parts is added up: 2 hits in one and 5 in another give 7. The
            // map also keeps the rows in number order for the output.
            RowRecord& sum = rows[n];
            sum.row = n;
            sum.hits += r.hits;
            sum.files += r.files;
        }
    }
    auto byKey = [](const auto& a, const auto& b) { return a.first->key < b.first->key; };
    // Stable, because several findings in one file share a key and must stay in the order they
    // were reported.
    std::stable_sort(files.begin(), files.end(), byKey);
    std::stable_sort(leaks.begin(), leaks.end(), byKey);
    // After the sort equal keys are neighbours, so comparing each line with the one before finds
    // every file that was reported twice. Leaks are not tested, as a file may have many.
    for (size_t i = 1; i < files.size(); ++i)
        if (files[i].first->key == files[i - 1].first->key)
            return wrong("the file " + files[i].first->path + " is in both " +
                         files[i - 1].second->name + " and " + files[i].second->name);

    MergedReport out;
    // Written anew because the shard key was taken out; ordered_json keeps the other keys in the
    // order they were read. The other kept lines go out unchanged.
    out.lines.push_back(parts.front().run.dump(-1, ' ', false, Json::error_handler_t::replace));
    // Only the first part's warnings are written. checkWhole has found the same list and rows in
    // every part's run line.
    out.lines.insert(out.lines.end(), parts.front().warnings.begin(), parts.front().warnings.end());
    for (const auto& f : files) out.lines.push_back(f.first->line);
    for (const auto& l : leaks) out.lines.push_back(l.first->line);
    for (const auto& [n, r] : rows) out.lines.push_back(rowLine(r));
    out.summary = summed(parts);
    return out;
}

// All parts are read and merged before the output is opened, so a refused merge never gets as far
// as opening it.
Status mergeReportFiles(Disk& disk, const std::string& out, const std::vector<std::string>& names) {
    std::vector<ReportPart> parts;
    for (const std::string& name : names) {
        auto text = disk.readWholeFile(name);
        if (!text) return wrong("cannot read the report " + name + ": " + text.error().what);
        parts.push_back({name, std::move(*text)});
    }
    auto merged = mergeReports(parts);
    if (!merged) return merged.error();
    auto writer = ReportWriter::open(disk, out);
    if (!writer) return wrong(reportFailureText(out, writer.error()));
    for (const std::string& line : merged->lines)
        if (Status st = writer->add(line); !st) return wrong(reportFailureText(out, st.error()));
    // The summary is not among the merged lines; it is handed over here, after the last of them.
    if (Status st = writer->finish(merged->summary); !st)
        return wrong(reportFailureText(out, st.error()));
    return {};
}

}  // namespace qm
