/*
 * Hands out readers over one string. The callable from reader() counts the opening, fails it if a
 * failing offset was set and reached, and otherwise makes a SourceInput that refers to the
 * source's own data, cycle and error, so the ChunkSource must outlive the callable and the files
 * it opens.
 */
#include "support/chunk_source.h"

#include <algorithm>
#include <cstring>

namespace qm::testing {
namespace {

class SourceInput : public InputFile {
  public:
    SourceInput(const std::string& data, uint64_t at, const std::vector<size_t>& cycle,
                uint64_t failAt, const IoError& error, std::atomic<int>& open)
        : open_(open),
          data_(data),
          at_(std::min<uint64_t>(at, data.size())),
          cycle_(cycle),
          failAt_(failAt),
          error_(error) {}
    ~SourceInput() override { open_.fetch_sub(1); }

    Result<size_t> read(void* buf, size_t n) override {
        size_t k = std::min<uint64_t>(n, data_.size() - at_);
        if (!cycle_.empty()) k = std::min(k, cycle_[reads_++ % cycle_.size()]);
        // The whole read fails, and at_ stays put, when the failing byte lies in the piece to be
        // handed out: with failAt_ 10, 8 bytes at 0 pass and 8 bytes at 8 fail.
        if (k > 0 && at_ <= failAt_ && failAt_ < at_ + k) return error_;
        std::memcpy(buf, data_.data() + at_, k);
        at_ += k;
        return k;
    }

  private:
    std::atomic<int>& open_;
    const std::string& data_;
    uint64_t at_;
    const std::vector<size_t>& cycle_;
    size_t reads_ = 0;
    const uint64_t failAt_;
    const IoError& error_;
};

}  // namespace

ChunkSource::ChunkSource(std::string data, std::vector<size_t> readCycle)
    : data_(std::move(data)), cycle_(std::move(readCycle)) {}

void ChunkSource::failReadAt(uint64_t position, IoError error) {
    failReadAt_ = position;
    readError_ = std::move(error);
}

void ChunkSource::failOpenFrom(uint64_t offset, IoError error) {
    failOpenFrom_ = offset;
    openError_ = std::move(error);
}

ChunkReader ChunkSource::reader() const {
    return [this](uint64_t offset) -> Result<std::unique_ptr<InputFile>> {
        opens_.fetch_add(1);
        if (offset >= failOpenFrom_) return openError_;
        const int now = open_.fetch_add(1) + 1;
        // Raises the maximum without a lock: a failed exchange reloads most, and the loop ends
        // once another thread has stored as much or more.
        for (int most = mostOpen_.load();
             now > most && !mostOpen_.compare_exchange_weak(most, now);) {
        }
        return std::unique_ptr<InputFile>(
            std::make_unique<SourceInput>(data_, offset, cycle_, failReadAt_, readError_, open_));
    };
}

}  // namespace qm::testing
