/*
 * Runs a table of errno values through ioErrorFromErrno and compares kind, code and English text,
 * then checks the errors that notRegularError makes.
 */
#include "platform/result.h"

#include <errno.h>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(IoErrorFromErrno, KindsAndEnglishTexts) {
    using K = IoError::Kind;
    struct Case {
        int err;
        K kind;
        const char* what;
    } cases[] = {
        {ENOENT, K::NotFound, "No such file or directory"},
        {EACCES, K::PermissionDenied, "Permission denied"},
        {EPERM, K::PermissionDenied, "Operation not permitted"},
        {EROFS, K::PermissionDenied, "Read-only file system"},
        {ENOSPC, K::NoSpace, "No space left on device"},
        {EDQUOT, K::NoSpace, "Disk quota exceeded"},
        {EIO, K::IoFailure, "Input/output error"},
        {EEXIST, K::AlreadyExists, "File exists"},
        {ENOTDIR, K::NotAFolder, "Not a directory"},
        {EISDIR, K::IsAFolder, "Is a directory"},
        {ELOOP, K::Other, "Too many levels of symbolic links"},
        {EINVAL, K::Other, "Invalid argument"},
    };
    // Several errno values share a kind: EACCES, EPERM and EROFS all become PermissionDenied, so
    // only code and what still tell them apart.
    for (const Case& c : cases) {
        IoError e = ioErrorFromErrno(c.err);
        EXPECT_EQ(e.kind, c.kind) << c.what;
        EXPECT_EQ(e.code, c.err) << c.what;
        EXPECT_EQ(e.what, c.what);
    }
    EXPECT_EQ(notRegularError().kind, K::NotRegular);
    // ELOOP alone maps to Other in the table; passed to notRegularError it keeps its code under
    // NotRegular.
    EXPECT_EQ(notRegularError(ELOOP).code, ELOOP);
}

}  // namespace
}  // namespace qm
