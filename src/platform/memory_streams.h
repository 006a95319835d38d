#pragma once
// Files in memory: bytes read from a view, as from a file, and outputs that
// keep what is written or only its size. For the engine's transform of a
// buffer, and for benchmarks.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/disk.h"

namespace qm {

class MemoryInput : public InputFile {
  public:
    explicit MemoryInput(std::string_view data, uint64_t at = 0)
        : data_(data), at_(std::min<uint64_t>(at, data.size())) {}
    Result<size_t> read(void* buf, size_t n) override {
        const size_t k = size_t(std::min<uint64_t>(n, data_.size() - at_));
        std::memcpy(buf, data_.data() + at_, k);
        at_ += k;
        return k;
    }

  private:
    std::string_view data_;
    uint64_t at_;
};

class StringOutput : public OutputFile {
  public:
    explicit StringOutput(std::string& s) : s_(s) {}
    Status write(const void* buf, size_t n) override {
        s_.append(static_cast<const char*>(buf), n);
        return {};
    }
    Status close() override { return {}; }

  private:
    std::string& s_;
};

// Takes the output and keeps only its size.
class CountingOutput : public OutputFile {
  public:
    Status write(const void*, size_t n) override {
        bytes += n;
        return {};
    }
    Status close() override { return {}; }
    uint64_t bytes = 0;
};

}  // namespace qm
