#pragma once
// In-memory stand-ins for the engine's input and output files: reads come in
// chunks of a chosen size, and either side can fail on purpose.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace qm::testing {

class FakeInput : public InputFile {
  public:
    // Each read hands out at most chunk bytes; chunkCycle, when given, varies the
    // sizes read after read (its entries, in turn, as the limit).
    explicit FakeInput(std::string data, size_t chunk = SIZE_MAX,
                       std::vector<size_t> chunkCycle = {})
        : data_(std::move(data)), chunk_(chunk), cycle_(std::move(chunkCycle)) {}

    // Read number n (from 1) fails with error, and every read after it.
    void failAtRead(int n, IoError error) {
        failAt_ = n;
        error_ = std::move(error);
    }

    Result<size_t> read(void* buf, size_t n) override {
        ++reads_;
        if (failAt_ > 0 && reads_ >= failAt_) return error_;
        size_t limit = cycle_.empty() ? chunk_ : cycle_[size_t(reads_ - 1) % cycle_.size()];
        const size_t k = std::min({n, limit, data_.size() - at_});
        std::memcpy(buf, data_.data() + at_, k);
        at_ += k;
        return k;
    }

    int reads() const { return reads_; }

  private:
    std::string data_;
    size_t at_ = 0;
    size_t chunk_;
    std::vector<size_t> cycle_;
    int reads_ = 0;
    int failAt_ = 0;
    IoError error_;
};

class FakeOutput : public OutputFile {
  public:
    // A write that would take the total past limit fails with error and writes nothing.
    void failPast(uint64_t limit, IoError error) {
        limit_ = limit;
        error_ = std::move(error);
    }

    Status write(const void* buf, size_t n) override {
        ++writes_;
        if (data_.size() + n > limit_) return error_;
        data_.append(static_cast<const char*>(buf), n);
        return {};
    }
    Status close() override {
        closed_ = true;
        return {};
    }

    const std::string& data() const { return data_; }
    int writes() const { return writes_; }
    bool closed() const { return closed_; }

  private:
    std::string data_;
    uint64_t limit_ = UINT64_MAX;
    IoError error_;
    int writes_ = 0;
    bool closed_ = false;
};

}  // namespace qm::testing
