#pragma once
// An input in memory that the chunked scan can open at any offset, as a Disk's
// openReadAt does: reads of varying sizes and, on request, failures. Safe to
// open from several threads at once.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"

namespace qm::testing {

class ChunkSource {
  public:
    // Each read hands out at most the next entry of readCycle (in turn, per
    // opened file); empty: whatever is asked.
    explicit ChunkSource(std::string data, std::vector<size_t> readCycle = {});

    // A read that would hand out the byte at position fails with error.
    void failReadAt(uint64_t position, IoError error);
    // Opening at an offset at or after `offset` fails with error.
    void failOpenFrom(uint64_t offset, IoError error);

    ChunkReader reader() const;
    int opens() const { return opens_.load(); }
    // The most readers open at one time: the chunks being scanned at once.
    int mostOpen() const { return mostOpen_.load(); }
    const std::string& data() const { return data_; }

  private:
    std::string data_;
    std::vector<size_t> cycle_;
    uint64_t failReadAt_ = UINT64_MAX, failOpenFrom_ = UINT64_MAX;
    IoError readError_, openError_;
    mutable std::atomic<int> opens_{0};
    mutable std::atomic<int> open_{0}, mostOpen_{0};
};

}  // namespace qm::testing
