#pragma once
// quillmask-cli --merge-reports OUT PART...: the shards' reports joined into
// one (run/report_merge.h), no run made.
#include <string>
#include <vector>

namespace qm {

// 0 when OUT is written; 2 with the reason on stderr when the parts are not
// one whole run or a report can't be read or written.
int mergeReportsCommand(const std::string& out, const std::vector<std::string>& parts);

}  // namespace qm
