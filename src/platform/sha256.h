#pragma once
// SHA-256 of a stream of bytes, fed piece by piece (OpenSSL's libcrypto does
// the hashing), and an output that hashes and counts what passes through it,
// for the run report's digests of what was read and written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/disk.h"

namespace qm {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    void update(const void* bytes, size_t n);
    // n zero bytes: a hole of a sparse file reads as zeros.
    void updateZeros(uint64_t n);
    // The digest of everything given so far, 64 lower-case hex digits as
    // sha256sum prints them. More bytes may follow; hex() then covers them too.
    // Empty only if the library failed (out of memory), never a wrong digest.
    std::string hex() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of bytes in one go.
std::string sha256Hex(std::string_view bytes);

// Passes every write on to an inner output (none, for a dry run: the bytes are
// only hashed and counted) and hashes and counts the bytes it accepted. A
// write that the inner output refuses is not counted: the digest is of what
// the file holds.
class HashingOutput : public OutputFile {
  public:
    explicit HashingOutput(OutputFile* inner) : inner_(inner) {}
    Status write(const void* buf, size_t n) override;
    Status close() override;

    uint64_t bytes() const { return bytes_; }
    std::string hex() const { return hash_.hex(); }

  private:
    OutputFile* inner_;
    Sha256 hash_;
    uint64_t bytes_ = 0;
};

// The same for a new file of a folder (a copy with holes, a transformed file):
// everything is passed on to the file it owns, holes hashed as zeros.
class HashingNewFile : public NewFile {
  public:
    explicit HashingNewFile(std::unique_ptr<NewFile> inner) : inner_(std::move(inner)) {}
    Status write(const void* buf, size_t n) override;
    Status close() override { return inner_->close(); }
    Status skip(uint64_t n) override;
    Status setTime(FileTime mtime) override { return inner_->setTime(mtime); }
    Status setMode(uint32_t mode) override { return inner_->setMode(mode); }
    Status setOwner(uint32_t owner, uint32_t group) override {
        return inner_->setOwner(owner, group);
    }
    Status setExtendedAttributes(const ExtendedAttributes& attributes) override {
        return inner_->setExtendedAttributes(attributes);
    }
    Status place(std::string_view name) override { return inner_->place(name); }
    Status replaceIf(std::string_view name, const FileInfo& expected) override {
        return inner_->replaceIf(name, expected);
    }

    uint64_t bytes() const { return bytes_; }
    std::string hex() const { return hash_.hex(); }

  private:
    std::unique_ptr<NewFile> inner_;
    Sha256 hash_;
    uint64_t bytes_ = 0;
};

// Hashes and counts what is read through it, for the digest of a source file
// as the scan reads it. Reads must come in order: read(), or readAt() at the
// end of what was read so far. A readAt anywhere else (the chunked scan's
// threads, a copy that skips a hole) is passed on but spoils the digest:
// hex() is then empty, and the caller hashes the file some other way.
class HashingInput : public InputFile {
  public:
    explicit HashingInput(InputFile& inner) : inner_(inner) {}
    Result<size_t> read(void* buf, size_t n) override;
    Result<size_t> readAt(uint64_t offset, void* buf, size_t n) override;
    FileInfo info() override { return inner_.info(); }
    Result<std::pair<uint64_t, uint64_t>> dataAfter(uint64_t offset) override {
        return inner_.dataAfter(offset);
    }
    Result<ExtendedAttributes> extendedAttributes() override { return inner_.extendedAttributes(); }

    uint64_t bytes() const;
    std::string hex() const;  // empty when spoiled

  private:
    InputFile& inner_;
    mutable std::mutex mutex_;  // readAt may come from several threads
    Sha256 hash_;
    uint64_t bytes_ = 0;
    bool spoiled_ = false;
};

}  // namespace qm
