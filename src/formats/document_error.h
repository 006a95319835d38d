#pragma once
// The error of a document that cannot be transformed, with a reason a user can read.
#include <string>

#include "platform/result.h"

namespace qm {

inline IoError documentError(std::string what) {
    return IoError{IoError::Kind::Other, 0, std::move(what)};
}

}  // namespace qm
