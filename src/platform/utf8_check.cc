#include "platform/utf8_check.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QM_HAVE_AVX2_PATH 1
#endif

namespace qm {
namespace {

// From position i on; i is where a character starts.
bool bytewiseFrom(const uint8_t* s, size_t i, size_t n) {
    while (i < n) {
        // 16 bytes at a time while no high bit is set.
        while (i + 16 <= n) {
            uint64_t a, b;
            std::memcpy(&a, s + i, 8);
            std::memcpy(&b, s + i + 8, 8);
            if (((a | b) & 0x8080808080808080ull) != 0) break;
            i += 16;
        }
        if (i >= n) break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = decodeUtf8(s + i, n - i);
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

#if defined(QM_HAVE_AVX2_PATH)
bool cpuHasAvx2() {
    return __builtin_cpu_supports("avx2");
}

// The lookup method: each byte is judged by the high nibble of the byte
// before it, that byte's low nibble and its own high nibble; three tables of
// 16 flags whose AND is an error, and a check that the bytes after a 3- or
// 4-byte lead are continuations.
constexpr uint8_t kTooShort = 1 << 0;   // a lead followed by a lead or ASCII
constexpr uint8_t kTooLong = 1 << 1;    // ASCII followed by a continuation
constexpr uint8_t kOverlong3 = 1 << 2;  // 11100000 100_____
constexpr uint8_t kTooLarge = 1 << 3;   // past U+10FFFF
constexpr uint8_t kSurrogate = 1 << 4;  // 11101101 101_____
constexpr uint8_t kOverlong2 = 1 << 5;  // 1100000_ 10______
constexpr uint8_t kTooLarge1000 = 1 << 6;
constexpr uint8_t kOverlong4 = 1 << 6;  // 11110000 1000____
constexpr uint8_t kTwoConts = 1 << 7;   // a continuation after a continuation, where none may be
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("avx2"))) inline __m256i table16(uint8_t t0, uint8_t t1, uint8_t t2,
                                                       uint8_t t3, uint8_t t4, uint8_t t5,
                                                       uint8_t t6, uint8_t t7, uint8_t t8,
                                                       uint8_t t9, uint8_t t10, uint8_t t11,
                                                       uint8_t t12, uint8_t t13, uint8_t t14,
                                                       uint8_t t15) {
    return _mm256_setr_epi8(char(t0), char(t1), char(t2), char(t3), char(t4), char(t5), char(t6),
                            char(t7), char(t8), char(t9), char(t10), char(t11), char(t12),
                            char(t13), char(t14), char(t15), char(t0), char(t1), char(t2), char(t3),
                            char(t4), char(t5), char(t6), char(t7), char(t8), char(t9), char(t10),
                            char(t11), char(t12), char(t13), char(t14), char(t15));
}

// The 32 bytes before each byte of input, shifted in from prev by k.
template <int K>
__attribute__((target("avx2"))) inline __m256i before(__m256i input, __m256i prev) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prev, input, 0x21), 16 - K);
}

__attribute__((target("avx2"))) bool avx2Check(const uint8_t* s, size_t n, size_t& done) {
    const __m256i highNibble = _mm256_set1_epi8(0x0F);
    const __m256i byte1High = table16(
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
        kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
        kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    const __m256i byte1Low =
        table16(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
                kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000);
    const __m256i byte2High = table16(
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
        kTooShort);
    const __m256i thirdFrom = _mm256_set1_epi8(char(0xE0 - 0x80));
    const __m256i fourthFrom = _mm256_set1_epi8(char(0xF0 - 0x80));
    const __m256i bit7 = _mm256_set1_epi8(char(0x80));

    __m256i prev = _mm256_setzero_si256();
    __m256i error = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_movemask_epi8(_mm256_or_si256(input, prev)) == 0) {
            prev = input;  // all ASCII, and nothing left open before it
            continue;
        }
        const __m256i prev1 = before<1>(input, prev);
        const __m256i hi1 = _mm256_and_si256(_mm256_srli_epi16(prev1, 4), highNibble);
        const __m256i lo1 = _mm256_and_si256(prev1, highNibble);
        const __m256i hi2 = _mm256_and_si256(_mm256_srli_epi16(input, 4), highNibble);
        const __m256i special =
            _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(byte1High, hi1),
                                              _mm256_shuffle_epi8(byte1Low, lo1)),
                             _mm256_shuffle_epi8(byte2High, hi2));
        const __m256i prev2 = before<2>(input, prev);
        const __m256i prev3 = before<3>(input, prev);
        const __m256i must23 = _mm256_or_si256(_mm256_subs_epu8(prev2, thirdFrom),
                                               _mm256_subs_epu8(prev3, fourthFrom));
        error = _mm256_or_si256(error, _mm256_xor_si256(_mm256_and_si256(must23, bit7), special));
        prev = input;
    }
    if (!_mm256_testz_si256(error, error)) return false;
    // Go back to the start of the last character begun before i, for the rest.
    size_t back = i;
    while (back > 0 && i - back < 3 && (s[back - 1] & 0xC0) == 0x80) --back;
    if (back > 0 && s[back - 1] >= 0xC0) --back;
    done = back;
    return true;
}
#endif

}  // namespace

bool isValidUtf8Bytewise(std::string_view text) {
    return bytewiseFrom(reinterpret_cast<const uint8_t*>(text.data()), 0, text.size());
}

bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
#if defined(QM_HAVE_AVX2_PATH)
    if (text.size() >= 64 && cpuHasAvx2()) {
        size_t done = 0;
        if (!avx2Check(s, text.size(), done)) return false;
        return bytewiseFrom(s, done, text.size());
    }
#endif
    return bytewiseFrom(s, 0, text.size());
}

}  // namespace qm
