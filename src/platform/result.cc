/*
 * Sorts errno values into the few kinds a caller can branch on, and keeps the raw number and an
 * English text beside the kind. Two more makers build errors whose kind and text are fixed.
 */
#include "platform/result.h"

#include <errno.h>
#include <locale.h>
#include <string.h>

namespace qm {

namespace {

IoError::Kind kindOf(int err) {
    switch (err) {
        case ENOENT:
            return IoError::Kind::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return IoError::Kind::PermissionDenied;
        case ENOSPC:
#ifdef EDQUOT
        // A used-up quota counts as a full disk: both give NoSpace.
        case EDQUOT:
#endif
            return IoError::Kind::NoSpace;
        case EIO:
            return IoError::Kind::IoFailure;
        case EEXIST:
            return IoError::Kind::AlreadyExists;
        case ENOTDIR:
            return IoError::Kind::NotAFolder;
        case EISDIR:
            return IoError::Kind::IsAFolder;
        default:
            return IoError::Kind::Other;
    }
}

// The English text of an errno value, whatever locale the program has set.
std::string englishText(int err) {
    // Created on the first call and kept for the life of the process. If that fails, the text is
    // just the number, e.g. "Error 5".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (cLocale != locale_t(0)) return strerror_l(err, cLocale);
    return "Error " + std::to_string(err);
}

}  // namespace

IoError ioErrorFromErrno(int err) {
    return IoError{kindOf(err), err, englishText(err)};
}

IoError changedError() {
    return IoError{IoError::Kind::Changed, 0, "changed while it was read"};
}

IoError notRegularError(int code) {
    return IoError{IoError::Kind::NotRegular, code, "Not a regular file"};
}

}  // namespace qm
