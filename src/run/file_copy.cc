#include "run/file_copy.h"

#include "run/failures.h"

namespace qm {

CopyResult moveIntoPlace(Disk& disk, const std::string& tempPath, const std::string& target) {
    if (Status r = disk.rename(tempPath, target); !r) {
        (void)disk.removeFile(tempPath);
        CopyResult res;
        res.ok = false;
        res.diskFull = r.error().kind == IoError::Kind::NoSpace;
        res.cause = describe("cannot replace the target", r.error());
        return res;
    }
    return {};
}

}  // namespace qm
