#pragma once
// The run report's records, one JSON object a line, each with its "type" and
// its keys in a fixed order. Paths are written with reportPathText; no record
// holds a left text of the list or a byte of a file's content. An optional
// key that does not apply (empty text, row 0) is left out. Every line
// function returns the line without its line break.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/row_warnings.h"

namespace qm {

// {"type":"run","version":..,"start":..,"source":..,"target":..,"list":..,
//  "rows":..,"wildcard":..,"threads":..,"dry_run":..,"verify":..}
struct RunRecord {
    std::string version;               // the program's
    std::string start;                 // isoTime of the run's start
    std::string source, target, list;  // paths, as bytes
    uint64_t rows = 0;                 // of the list
    uint8_t wildcard = 0;              // its code; 0, none: null
    uint64_t threads = 1;
    bool dryRun = false;
    bool verify = false;
    std::string shard;  // "I/N" of a sharded run; empty: left out
};
std::string runLine(const RunRecord& r);

enum class ReportWarningKind { Shadowed, Duplicate, EmptyLeft, NoSeparator };

// {"type":"row_warning","row":..,"kind":..,"by":..,"read_as":..}
struct RowWarningRecord {
    uint64_t row = 0;  // 1-based
    ReportWarningKind kind = ReportWarningKind::Shadowed;
    uint64_t by = 0;     // the row that causes it, 1-based; 0: left out
    std::string readAs;  // NoSeparator: how the line was read; empty: left out
};
RowWarningRecord rowWarningRecord(const RowWarning& w);
std::string rowWarningLine(const RowWarningRecord& r);
// "shadowed", "duplicate", "empty_left", "no_separator"
const char* reportWarningKindName(ReportWarningKind kind);

enum class FileAction { Transformed, Copied, Skipped, Failed, NotWritten };
// "transformed", "copied", "skipped", "failed", "not_written"
const char* fileActionName(FileAction action);

// A row's hits in one file: the row (1-based) and its count.
using RowHits = std::vector<std::pair<uint64_t, uint64_t>>;

// {"type":"file","path":..,"action":..,"reason":..,"bytes_in":..,"bytes_out":..,
//  "hits":..,"rows":{"3":2,..},"sha256_in":..,"sha256_out":..}
struct FileRecord {
    std::string path;  // relative to the source, as bytes
    FileAction action = FileAction::Copied;
    std::string reason;  // for a skip or a failure; empty: left out
    uint64_t bytesIn = 0, bytesOut = 0;
    uint64_t hits = 0;
    RowHits rows;           // in rising row order, rows that hit only ("rows" is {} when none)
    std::string sha256In;   // lower-case hex; empty: left out
    std::string sha256Out;  // lower-case hex; empty: left out
    std::string encoding;   // what a transformed text was read as; empty: left out
};
std::string fileLine(const FileRecord& r);

// {"type":"row","row":..,"hits":..,"files":..}
struct RowRecord {
    uint64_t row = 0;  // 1-based
    uint64_t hits = 0;
    uint64_t files = 0;  // files it hit in
    bool operator==(const RowRecord&) const = default;
};
std::string rowLine(const RowRecord& r);

// {"type":"leak","path":..,"row":..,"offset":..,"form":..}
struct LeakRecord {
    std::string path;  // relative to the source, as bytes
    uint64_t row = 0;  // 1-based
    uint64_t offset = 0;
    std::string form;  // the form the text was found in
};
std::string leakLine(const LeakRecord& r);

enum class ReportOutcome { Done, Failed, Interrupted, Fatal };
// "done", "failed", "interrupted", "fatal"
const char* reportOutcomeName(ReportOutcome outcome);

// {"type":"summary","scanned":..,"skipped":..,"copied":..,"transformed":..,
//  "failed":..,"hits":..,"leaks":..,"outcome":..,"exit":..,"seconds":..}
struct SummaryRecord {
    uint64_t scanned = 0, skipped = 0, copied = 0, transformed = 0, failed = 0;
    uint64_t hits = 0, leaks = 0;
    ReportOutcome outcome = ReportOutcome::Done;
    int exitCode = 0;
    double seconds = 0;  // written to the millisecond
};
std::string summaryLine(const SummaryRecord& r);

}  // namespace qm
