#pragma once
// Results of operations that can fail: a value or an IoError, never an exception.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace qm {

struct IoError {
    enum class Kind {
        NotFound,
        PermissionDenied,
        NoSpace,
        IoFailure,
        AlreadyExists,
        NotAFolder,
        IsAFolder,
        NotRegular,   // a link, FIFO, device or socket where a plain file was expected
        Changed,      // not the file that was read any more
        Interrupted,  // a stop was asked for while waiting
        Other,
    };
    Kind kind = Kind::Other;
    int code = 0;      // errno where there is one
    std::string what;  // short English description, e.g. "No space left on device"
};

// Builds an IoError from an errno value.
IoError ioErrorFromErrno(int err);
// The error for a link, FIFO, device or socket where a plain file was
// expected; code is the errno behind it, if any.
IoError notRegularError(int code = 0);
// The error for a file that is no longer the one that was read.
IoError changedError();

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(IoError error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & {
        assert(ok());
        return std::get<0>(v_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(v_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const IoError& error() const {
        assert(!ok());
        return std::get<1>(v_);
    }

  private:
    std::variant<T, IoError> v_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(IoError error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const IoError& error() const {
        assert(!ok_);
        return error_;
    }

  private:
    IoError error_;
    bool ok_ = true;
};

using Status = Result<void>;

}  // namespace qm
