/*
 * Turns each record of the run report into one line of JSON. A line function assigns its keys to
 * an ordered_json, which keeps insertion order, so the order of the assignments is the key order
 * in the report. Paths go through reportPathText before they are stored, enums through their name
 * functions, and the finished object through line(), which makes the text. The functions keep no
 * state, so they can be called in any order.
 */
#include "run/report_records.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "run/report_text.h"

namespace qm {
namespace {

using Json = nlohmann::ordered_json;

// Texts other than paths (reasons, names) are the program's own and UTF-8;
// should a byte that is not slip in, it is replaced rather than failing the
// report.
std::string line(const Json& j) {
    // An indent of -1 puts the object on one line, and a line break inside a string is written as
    // an escape, so a record cannot spill onto a second line. The false leaves non-ASCII
    // characters as UTF-8.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string runLine(const RunRecord& r) {
    Json j;
    j["type"] = "run";
    j["version"] = r.version;
    j["start"] = r.start;
    j["source"] = reportPathText(r.source);
    j["target"] = reportPathText(r.target);
    j["list"] = reportPathText(r.list);
    j["rows"] = r.rows;
    // A default Json is null, so the key is present even without a wildcard. Code 42 gives "*".
    j["wildcard"] = r.wildcard == 0 ? Json() : Json(std::string(1, char(r.wildcard)));
    j["threads"] = r.threads;
    j["dry_run"] = r.dryRun;
    j["verify"] = r.verify;
    if (!r.shard.empty()) j["shard"] = r.shard;
    return line(j);
}

const char* reportWarningKindName(ReportWarningKind kind) {
    switch (kind) {
        case ReportWarningKind::Shadowed:
            return "shadowed";
        case ReportWarningKind::Duplicate:
            return "duplicate";
        case ReportWarningKind::EmptyLeft:
            return "empty_left";
        case ReportWarningKind::NoSeparator:
            return "no_separator";
    }
    // Reached only for a value outside the enum. Without a default case a compiler can warn when a
    // new kind has no name here.
    return "";
}

// Covers the warnings found in the table. NoSeparator has no case because RowWarningKind gives
// none here, and readAs stays empty, so these lines have no "read_as".
RowWarningRecord rowWarningRecord(const RowWarning& w) {
    RowWarningRecord r;
    r.row = uint64_t(w.row);
    r.by = uint64_t(w.by);
    switch (w.kind) {
        case RowWarningKind::Shadowed:
            r.kind = ReportWarningKind::Shadowed;
            break;
        case RowWarningKind::Duplicate:
            r.kind = ReportWarningKind::Duplicate;
            break;
        case RowWarningKind::EmptyLeft:
            r.kind = ReportWarningKind::EmptyLeft;
            break;
    }
    return r;
}

std::string rowWarningLine(const RowWarningRecord& r) {
    Json j;
    j["type"] = "row_warning";
    j["row"] = r.row;
    j["kind"] = reportWarningKindName(r.kind);
    // Rows count from 1, which leaves 0 free to mean that no other row is the cause.
    if (r.by != 0) j["by"] = r.by;
    if (!r.readAs.empty()) j["read_as"] = r.readAs;
    return line(j);
}

const char* fileActionName(FileAction action) {
    switch (action) {
        case FileAction::Transformed:
            return "transformed";
        case FileAction::Copied:
            return "copied";
        case FileAction::Skipped:
            return "skipped";
        case FileAction::Failed:
            return "failed";
        case FileAction::NotWritten:
            return "not_written";
    }
    return "";
}

std::string fileLine(const FileRecord& r) {
    Json j;
    j["type"] = "file";
    j["path"] = reportPathText(r.path);
    j["action"] = fileActionName(r.action);
    if (!r.reason.empty()) j["reason"] = r.reason;
    j["bytes_in"] = r.bytesIn;
    j["bytes_out"] = r.bytesOut;
    j["hits"] = r.hits;
    // Starts as an object because an untouched Json would be written as null instead of {} for a
    // file without hits.
    Json rows = Json::object();
    // JSON keys must be strings. Insertion order keeps the rising row order of r.rows, where
    // sorting by key would put "10" before "2". Row 3 with 2 hits becomes "3":2.
    for (const auto& [row, hits] : r.rows) rows[std::to_string(row)] = hits;
    j["rows"] = std::move(rows);
    if (!r.sha256In.empty()) j["sha256_in"] = r.sha256In;
    if (!r.sha256Out.empty()) j["sha256_out"] = r.sha256Out;
    if (!r.encoding.empty()) j["encoding"] = r.encoding;
    return line(j);
}

std::string rowLine(const RowRecord& r) {
    Json j;
    j["type"] = "row";
    j["row"] = r.row;
    j["hits"] = r.hits;
    j["files"] = r.files;
    return line(j);
}

std::string leakLine(const LeakRecord& r) {
    Json j;
    j["type"] = "leak";
    j["path"] = reportPathText(r.path);
    j["row"] = r.row;
    j["offset"] = r.offset;
    j["form"] = r.form;
    return line(j);
}

const char* reportOutcomeName(ReportOutcome outcome) {
    switch (outcome) {
        case ReportOutcome::Done:
            return "done";
        case ReportOutcome::Failed:
            return "failed";
        case ReportOutcome::Interrupted:
            return "interrupted";
        case ReportOutcome::Fatal:
            return "fatal";
    }
    return "";
}

std::string summaryLine(const SummaryRecord& r) {
    Json j;
    j["type"] = "summary";
    j["scanned"] = r.scanned;
    j["skipped"] = r.skipped;
    j["copied"] = r.copied;
    j["transformed"] = r.transformed;
    j["failed"] = r.failed;
    j["hits"] = r.hits;
    j["leaks"] = r.leaks;
    j["outcome"] = reportOutcomeName(r.outcome);
    j["exit"] = r.exitCode;
    // Whole milliseconds; a duration that is no number reads 0.
    j["seconds"] = std::isfinite(r.seconds) ? std::round(r.seconds * 1000) / 1000 : 0.0;
    return line(j);
}

}  // namespace qm
