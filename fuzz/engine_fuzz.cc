// The fast engine against the byte-wise oracle. The input says: the wildcard,
// the run's wildcard, the block size and prefilter, the way positions are
// tried, a few rows (and flags set out of turn), then the bytes to transform.
// Bytes are mostly drawn from a small alphabet so that matches, wildcards,
// zero bytes and line ends are dense.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "fuzz_session.h"
#include "support/scan_fakes.h"
#include "support/transformer_oracle.h"

namespace {

class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A text of up to maxLen bytes, mapped through alphabet unless raw.
    std::string text(std::string_view alphabet, size_t maxLen, bool raw) {
        const size_t n = byte() % (maxLen + 1);
        std::string s;
        for (size_t i = 0; i < n && !empty(); ++i) {
            const uint8_t b = byte();
            s.push_back(raw ? char(b) : alphabet[b % alphabet.size()]);
        }
        return s;
    }
    std::string rest(std::string_view alphabet, bool raw) {
        std::string s;
        while (!empty()) {
            const uint8_t b = byte();
            s.push_back(raw ? char(b) : alphabet[b % alphabet.size()]);
        }
        return s;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

constexpr std::string_view kJokers{"_\0a\r*", 5};
constexpr std::string_view kText{"ab_\r\n\0c[CRLF]", 13};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qm;
    if (size < 4 || size > 2048) return 0;  // the oracle is quadratic at worst
    Reader r(data, size);
    const uint8_t mode = r.byte();
    const bool raw = (mode & 1) != 0;
    const uint8_t joker = uint8_t(kJokers[(mode >> 1) % kJokers.size()]);
    const uint8_t runJoker = (mode & 0x40) ? uint8_t(kJokers[(mode >> 4) % kJokers.size()]) : joker;
    const uint8_t blockByte = r.byte();
    const size_t block = blockByte == 0 ? 0 : (blockByte & 0x80) ? size_t(1) << 20 : blockByte;
    const bool prefilter = (mode & 0x80) == 0;
    const ScanWay way = ScanWay(r.byte() % 4);  // as it goes, plain, deep, or both in turns

    std::string alphabet(kText);
    alphabet.push_back(char(joker == 0 ? 'z' : joker));
    ReplacementRows rows;
    const int n = 1 + r.byte() % 8;
    for (int i = 0; i < n && !r.empty(); ++i) {
        std::string left = r.text(alphabet, 7, raw);
        std::string right = r.text(alphabet, 5, raw);
        rows.push_back({std::move(left), std::move(right)});
    }
    ReplacementTable table;
    ApplyRows(table, rows, joker);
    const uint8_t disturb = r.byte();
    if (disturb & 0x80) {
        Set_Joker(table, (disturb & 1) ? "Left" : "Right", (disturb >> 1) % (n + 1),
                  (disturb & 0x40) ? -1 : 0);
        FillArrays(table, rows, joker);
    }
    const std::string input = r.rest(alphabet, raw);

    const testing::OracleResult want = testing::oracleTransform(table, runJoker, input);
    EngineOptions options;
    if (block != 0) options.blockSize = block;
    options.prefilter = prefilter;
    options.way = way;
    const auto engine = Engine::compile(table, runJoker, options);
    std::string got;
    uint64_t hits = 0;
    if (block == 0) {
        got = engine->transform(input, &hits);
    } else {
        testing::FakeInput in(input, SIZE_MAX, {block, 1, block + 2});
        testing::FakeOutput out;
        NoMonitor monitor;
        const ScanResult res = engine->scan(in, out, monitor);
        fuzz::require(res.status == ScanStatus::Completed, "the scan did not complete");
        fuzz::require(res.bytesRead == input.size(), "the scan did not read everything");
        got = out.data();
        fuzz::require(res.bytesWritten == got.size(), "written count is wrong");
        hits = res.hits;
    }
    if (got != want.output) fuzz::fail("the engine's output differs from the oracle's");
    if (hits != want.hits) fuzz::fail("the engine's hit count differs from the oracle's");
    return 0;
}
