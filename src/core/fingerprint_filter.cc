/*
 * Builds the tables that tell where a lead may start, and holds the AVX2 scans of 64-position
 * blocks. The constructor hands leads of one or two bytes to pairs_, then tries sampling steps 4,
 * 3 and 2 and falls back to every position. That choice stays in stride_, which together with
 * avx2_ picks the path in candidates(). A vector routine must give the same bits as its portable
 * twin, so hashes and shifts have to change in both.
 */
#include "core/fingerprint_filter.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QM_HAVE_AVX2_PATH 1
#endif

namespace qm {
namespace {

// The hashes that index these tables keep 17 bits, so this size and the shifts in hash3, hash4 and
// hash8 belong together.
constexpr size_t kTableWords = size_t(1) << 12;  // 2^17 bits: 16 KB
// A sample table fuller than this lets too many positions through.
constexpr size_t kMaxSampleLoad = 12;  // 1 / 12 of its entries

// The first byte goes lowest, as in load32, so that a lead and equal input bytes hash to the same
// entry.
uint32_t bytesOf(std::string_view t, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && i < t.size(); ++i) v |= uint32_t(uint8_t(t[i])) << (8 * i);
    return v;
}

bool cpuHasAvx2() {
#if defined(QM_HAVE_AVX2_PATH)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

FingerprintFilter::FingerprintFilter(const std::vector<std::string_view>& leads, bool vector)
    : first4_(kTableWords, 0), first8_(kTableWords, 0) {
    std::vector<std::string_view> pairLeads, longer;
    for (const std::string_view t : leads) {
        if (t.empty()) continue;
        (t.size() <= 2 ? pairLeads : longer).push_back(t);
        if (t.size() >= 8) {
            uint64_t v = 0;
            for (size_t i = 0; i < 8; ++i) v |= uint64_t(uint8_t(t[i])) << (8 * i);
            set(first8_, hash8(v));
        } else if (t.size() >= 4) {
            set(first4_, hash4(bytesOf(t, 4)));
        }
    }
    anyPairs_ = !pairLeads.empty();
    if (anyPairs_) pairs_ = StartFilter(pairLeads);
    avx2_ = vector && cpuHasAvx2();
    if (longer.empty()) return;
    // The longest step at which the short leads are few and the table is not too full.
    size_t shorter[8] = {};  // leads of three to seven bytes, by length
    for (const std::string_view t : longer)
        if (t.size() < 8) ++shorter[t.size()];
    // Step k needs leads of k + 3 bytes, so lengths 3 to k + 2 count as short: at k = 4 those of 3
    // to 6 bytes, at k = 2 those of 3 and 4.
    for (int k = 4; k >= 2; --k) {
        size_t denseCount = 0;
        for (size_t len = 3; len < size_t(k) + 3; ++len) denseCount += shorter[len];
        // (Too many even before repeats are dropped: not worth a try.)
        if (denseCount <= 4 * kMaxDense && trySampling(longer, k)) return;
    }
    // No step fitted. trySampling changes members only when it succeeds, so dense_ is still empty
    // here and candidates() skips that comparison.
    stride_ = 1;
    first3_.assign(size_t(1) << kFirst3Bits, 0);
    three_.assign(kTableWords, 0);
    for (const std::string_view t : longer) {
        first3_[firstHash(bytesOf(t, 3))] = 1;
        // A lead of exactly three bytes is in neither first4_ nor first8_; without this bit
        // confirm() would drop it.
        if (t.size() == 3) {
            anyThree_ = true;
            set(three_, hash3(bytesOf(t, 3)));
        }
    }
}

bool FingerprintFilter::trySampling(const std::vector<std::string_view>& longer, int k) {
    std::vector<uint32_t> dense;
    std::vector<uint8_t> samples(size_t(1) << kSampleBits, 0);
    const size_t most = samples.size() / kMaxSampleLoad;
    size_t used = 0;
    for (const std::string_view t : longer) {
        if (t.size() < size_t(k) + 3) {
            dense.push_back(bytesOf(t, 3));
            continue;
        }
        // Of k positions in a row one is sampled, so the lead is entered under its four bytes at
        // each offset below k. With k = 4, abcdefg sets bit 3 at abcd, bit 2 at bcde, bit 1 at
        // cdef and bit 0 at defg; the scan's shift then moves the bit to the lead's start.
        for (int j = 0; j < k; ++j) {
            uint8_t& entry = samples[sampleHash(bytesOf(t.substr(size_t(j)), 4))];
            // Counted before the bit is set, so an entry shared by several leads or offsets counts
            // once; the limit is 32768 / 12 = 2730 entries.
            used += entry == 0;
            entry |= uint8_t(1u << (k - 1 - j));
        }
        if (used > most) return false;
    }
    // Leads with the same first three bytes need one comparison, so repeats go before the limit is
    // applied.
    std::sort(dense.begin(), dense.end());
    dense.erase(std::unique(dense.begin(), dense.end()), dense.end());
    if (dense.size() > kMaxDense) return false;
    stride_ = k;
    samples_ = std::move(samples);
    dense_ = std::move(dense);
    return true;
}

uint64_t FingerprintFilter::denseBlock(const uint8_t* s, size_t n) const {
    uint64_t bits = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = load32(s + i) & 0xFFFFFFu;
        bool any = false;
        for (const uint32_t d : dense_) any |= v == d;
        bits |= uint64_t(any) << i;
    }
    return bits;
}

#if defined(QM_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) uint64_t FingerprintFilter::denseBlockAvx2(const uint8_t* s) const {
    // Both halves at once: each lead's bytes are spread over a register once.
    __m256i x[2][3];
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 3; ++i)
            x[half][i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * half + i));
    __m256i any[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    for (const uint32_t d : dense_) {
        const __m256i b0 = _mm256_set1_epi8(char(d & 0xFF));
        const __m256i b1 = _mm256_set1_epi8(char(d >> 8 & 0xFF));
        const __m256i b2 = _mm256_set1_epi8(char(d >> 16 & 0xFF));
        for (int half = 0; half < 2; ++half) {
            const __m256i a = _mm256_cmpeq_epi8(x[half][0], b0);
            const __m256i b = _mm256_cmpeq_epi8(x[half][1], b1);
            const __m256i c = _mm256_cmpeq_epi8(x[half][2], b2);
            any[half] = _mm256_or_si256(any[half], _mm256_and_si256(_mm256_and_si256(a, b), c));
        }
    }
    // movemask returns a signed int; without the cast to uint32_t a hit at position 31 would set
    // all the upper bits.
    return uint64_t(uint32_t(_mm256_movemask_epi8(any[0]))) |
           uint64_t(uint32_t(_mm256_movemask_epi8(any[1]))) << 32;
}

__attribute__((target("avx2"))) uint64_t FingerprintFilter::sampled4Avx2(const uint8_t* s) const {
    // The words at 0, 4, .., 60 are the samples but the last (at 64).
    const __m256i factor = _mm256_set1_epi32(int(0x9E3779B1u));
    alignas(32) uint32_t h[16];
    for (int half = 0; half < 2; ++half) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * half));
        _mm256_store_si256(reinterpret_cast<__m256i*>(h + 8 * half),
                           _mm256_srli_epi32(_mm256_mullo_epi32(v, factor), 32 - kSampleBits));
    }
    const uint8_t* table = samples_.data();
    // Of the word at 0 only bit 3, its own start, is kept; the lower bits stand for starts before
    // the block.
    uint64_t bits = uint64_t(table[h[0]]) >> 3;
    for (int i = 1; i < 16; ++i) bits |= uint64_t(table[h[i]]) << (4 * i - 3);
    // The word at 64 gives starts 61 to 63 through its bits 0 to 2; bit 3 stands for position 64
    // and is shifted out.
    return bits | uint64_t(table[sampleHash(load32(s + 64))]) << 61;
}

__attribute__((target("avx2"))) uint64_t FingerprintFilter::everyPositionAvx2(
    const uint8_t* s) const {
    // Each position's three bytes (the fourth zeroed), eight positions at a time.
    const __m256i spread =
        _mm256_setr_epi8(0, 1, 2, -128, 1, 2, 3, -128, 2, 3, 4, -128, 3, 4, 5, -128, 4, 5, 6, -128,
                         5, 6, 7, -128, 6, 7, 8, -128, 7, 8, 9, -128);
    const __m256i factor = _mm256_set1_epi32(int(0x9E3779B1u));
    alignas(32) uint32_t h[64];
    for (int part = 0; part < 8; ++part) {
        // The last load, at 56, ends at s + 71, just within the n + 8 bytes that candidates() asks
        // for.
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8 * part));
        // The shuffle works within each 16-byte lane, so both lanes get the same bytes; an index
        // of -128 writes zero, which replaces the mask in firstHash.
        const __m256i v = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(x), spread);
        _mm256_store_si256(reinterpret_cast<__m256i*>(h + 8 * part),
                           _mm256_srli_epi32(_mm256_mullo_epi32(v, factor), 32 - kFirst3Bits));
    }
    const uint8_t* table = first3_.data();
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= uint64_t(table[h[i]]) << i;
    return bits;
}
#else
uint64_t FingerprintFilter::everyPositionAvx2(const uint8_t* s) const {
    return everyPosition(s, 64);
}
uint64_t FingerprintFilter::denseBlockAvx2(const uint8_t* s) const {
    return denseBlock(s, 64);
}
uint64_t FingerprintFilter::sampled4Avx2(const uint8_t* s) const {
    return sampled<4>(s, 64);
}
#endif

}  // namespace qm
