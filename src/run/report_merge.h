#pragma once
// Joins the run reports of the shards of one run (--shard I/N, each with its
// own --report) into the report one machine would have written for the whole
// run, apart from its times and threads:
// - the run line is shard 1's, without its "shard" (its start and threads);
// - the list's warnings once, as shard 1 wrote them;
// - the file lines of every part in walk order: in each folder its files in
//   byte order of their names, then its subfolders in byte order, depth
//   first, the line of a folder that could not be gone into where its
//   contents would be; the leak lines in the leak check's order (the
//   target's entries in byte order, files and folders alike, then the
//   missing files);
// - a row line per row with the hits and files of the parts added up;
// - the summary: counts, hits and leaks added up, seconds the largest, the
//   worst outcome (fatal > interrupted > failed > done); exit is that of a
//   run with these figures: 0 done, 5 done with leaks, 1 failed, and for an
//   interrupted or fatal run the highest exit of the parts that ended so.
// The parts must be the whole of one run: the same version, source, target,
// list, rows, wildcard, dry_run and verify; shards 1..N of the same N, each
// once; no file in two parts; each with its summary (a shard that did not
// finish has none). A report without "shard" is the whole run, 1/1.
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/result.h"
#include "run/report_records.h"

namespace qm {

struct ReportPart {
    std::string name;  // as the user named it, for the messages
    std::string text;  // the report's bytes
};

struct MergedReport {
    std::vector<std::string> lines;  // every line but the summary, without line breaks
    SummaryRecord summary;
};

// The merged report, or why the parts are not one whole run (one sentence
// naming the parts).
Result<MergedReport> mergeReports(const std::vector<ReportPart>& parts);

// Reads the parts, merges them and writes the result to out as the run report
// is written (put in place whole at the end). The error is the user's message.
Status mergeReportFiles(Disk& disk, const std::string& out, const std::vector<std::string>& parts);

}  // namespace qm
