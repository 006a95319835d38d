/*
 * Runs the merge against the real disk and turns its Status into an exit status: 0, or 2 after the
 * error's text.
 */
#include "app/merge_command.h"

#include <cstdio>

#include "platform/real_disk.h"
#include "run/report_merge.h"

namespace qm {

int mergeReportsCommand(const std::string& out, const std::vector<std::string>& parts) {
    RealDisk disk;
    const Status merged = mergeReportFiles(disk, out, parts);
    if (!merged) {
        std::fprintf(stderr, "quillmask-cli: --merge-reports: %s\n", merged.error().what.c_str());
        return 2;
    }
    return 0;
}

}  // namespace qm
