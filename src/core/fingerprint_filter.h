#pragma once
// Where a lead (a literal row's text or a wildcard row's key) may start, 64
// positions at a time, by fingerprints of its first bytes; a clear bit is
// never a start. Not for use outside core/.
//
// Where every lead of three bytes or more is long enough, only every k-th
// position (k = 2 to 4) is looked up: the four bytes there are hashed into a
// table (32 KB) that tells at which offsets 0 .. k-1 of which leads they stand,
// so that each lookup stands for k positions; the few leads too short for
// that are compared at every position by their first three bytes. Otherwise
// every position's first three bytes are hashed into a table (64 KB).
// Either way the positions found are looked up again by their first four
// bytes, or eight for leads as long (two more tables of bits, 16 KB each).
// Leads of one or two bytes are found by their first two bytes (StartFilter).
// Built once per compiled table, read by every scan at once.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/start_filter.h"

namespace qm {

class FingerprintFilter {
  public:
    // The most leads compared at every position while the others are sampled.
    static constexpr size_t kMaxDense = 6;

    FingerprintFilter() = default;
    // vector: the AVX2 path where the processor has it, else the portable one.
    FingerprintFilter(const std::vector<std::string_view>& leads, bool vector);

    bool empty() const { return stride_ == 0 && dense_.empty() && !anyPairs_; }
    int stride() const { return stride_; }  // 0: no leads of three bytes or more
    size_t denseLeads() const { return dense_.size(); }
    bool usesVectors() const { return avx2_; }

    // Bit i set: a lead may start at s[i], for i below n (at most 64). s must
    // be readable for n + 8 bytes.
    uint64_t candidates(const uint8_t* s, size_t n) const {
        uint64_t bits = 0;
        switch (stride_) {
            case 1:
                bits = confirm(s, n == 64 && avx2_ ? everyPositionAvx2(s) : everyPosition(s, n));
                break;
            case 2:
                bits = confirm(s, sampled<2>(s, n));
                break;
            case 3:
                bits = confirm(s, sampled<3>(s, n));
                break;
            case 4:
                bits = confirm(s, n == 64 && avx2_ ? sampled4Avx2(s) : sampled<4>(s, n));
                break;
            default:
                break;
        }
        if (!dense_.empty()) bits |= n == 64 && avx2_ ? denseBlockAvx2(s) : denseBlock(s, n);
        if (anyPairs_) bits |= pairs_.candidates(s, n);
        return bits;
    }

    // Four bytes, the first lowest (one load where the processor is little-endian).
    static uint32_t load32(const uint8_t* s) {
        return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
    }

  private:
    static constexpr int kSampleBits = 15;
    static constexpr int kFirst3Bits = 16;
    static uint32_t hash3(uint32_t v) { return ((v & 0xFFFFFFu) * 0x9E3779B1u) >> 15; }
    static uint32_t firstHash(uint32_t v) {
        return ((v & 0xFFFFFFu) * 0x9E3779B1u) >> (32 - kFirst3Bits);
    }
    static uint32_t hash4(uint32_t v) { return (v * 0x85EBCA77u) >> 15; }
    static uint32_t hash8(uint64_t v) { return uint32_t((v * 0x9E3779B97F4A7C15ull) >> 47); }
    static uint64_t load64(const uint8_t* s) {
        return uint64_t(load32(s)) | uint64_t(load32(s + 4)) << 32;
    }
    static uint32_t sampleHash(uint32_t v) { return (v * 0x9E3779B1u) >> (32 - kSampleBits); }
    static bool test(const std::vector<uint32_t>& bits, uint32_t h) {
        return (bits[h >> 5] >> (h & 31)) & 1;
    }
    static void set(std::vector<uint32_t>& bits, uint32_t h) { bits[h >> 5] |= 1u << (h & 31); }
    static uint64_t below(size_t n) { return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1; }

    // Every position: its first three bytes.
    uint64_t everyPosition(const uint8_t* s, size_t n) const {
        const uint8_t* table = first3_.data();
        uint64_t bits = 0;
        for (size_t i = 0; i < n; ++i) bits |= uint64_t(table[firstHash(load32(s + i))]) << i;
        return bits;
    }
    // everyPosition(s, 64), the hashes eight at a time.
    uint64_t everyPositionAvx2(const uint8_t* s) const;
    // Every k-th position q from 0 on: bit k - 1 - j of its entry stands for q - j.
    template <int K>
    uint64_t sampled(const uint8_t* s, size_t n) const {
        return n == 64 ? sampledUpTo<K>(s, 64) : sampledUpTo<K>(s, n) & below(n);
    }
    template <int K>
    uint64_t sampledUpTo(const uint8_t* s, size_t n) const {
        const uint8_t* table = samples_.data();
        uint64_t bits = uint64_t(table[sampleHash(load32(s))]) >> (K - 1);
        for (size_t q = K; q < n + K - 1; q += K)
            bits |= uint64_t(table[sampleHash(load32(s + q))]) << (q - (K - 1));
        return bits;
    }
    // The candidates that the tables of a lead's first eight bytes, or four
    // for leads shorter than eight (or three for leads of exactly three
    // bytes), let through.
    uint64_t confirm(const uint8_t* s, uint64_t bits) const {
        uint64_t kept = 0;
        while (bits != 0) {
            const unsigned i = unsigned(__builtin_ctzll(bits));
            bits &= bits - 1;
            const uint64_t v = load64(s + i);
            // Bitwise on purpose: no branch per candidate.
            const unsigned hit = unsigned(test(first8_, hash8(v))) |
                                 unsigned(test(first4_, hash4(uint32_t(v)))) |
                                 unsigned(anyThree_ && test(three_, hash3(uint32_t(v))));
            kept |= uint64_t(hit) << i;
        }
        return kept;
    }
    // sampled<4>(s, 64), the sixteen hashes of the block's aligned words at once.
    uint64_t sampled4Avx2(const uint8_t* s) const;
    // The short leads by their first three bytes at every position.
    uint64_t denseBlock(const uint8_t* s, size_t n) const;
    uint64_t denseBlockAvx2(const uint8_t* s) const;
    // Takes step k when its short leads are few and its table not too full.
    bool trySampling(const std::vector<std::string_view>& longer, int k);

    int stride_ = 0;
    std::vector<uint8_t> samples_;  // stride > 1: per hash of four bytes, the offsets
    std::vector<uint8_t> first3_;   // stride 1: per hash of three bytes (64 KB), 1: a lead's start
    std::vector<uint32_t> three_;   // stride 1: bit per hash of a lead of exactly three bytes
    std::vector<uint32_t> first4_;  // bit per hash of the first four bytes of a lead of 4 to 7
    std::vector<uint32_t> first8_;  // bit per hash of the first eight bytes of a lead of 8 or more
    bool anyThree_ = false;
    std::vector<uint32_t> dense_;  // stride > 1: the first three bytes of the short leads
    StartFilter pairs_;            // the leads of one or two bytes
    bool anyPairs_ = false;
    bool avx2_ = false;
};

}  // namespace qm
