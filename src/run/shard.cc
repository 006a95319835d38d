/*
 * Reads and prints the I/N form of a shard and decides which shard a path belongs to. The decision
 * rests on the path's bytes and the count alone.
 */
#include "run/shard.h"

#include <charconv>

#include "platform/sha256.h"

namespace qm {

Result<Shard> parseShard(std::string_view text) {
    const IoError bad{IoError::Kind::Other, 0,
                      "--shard needs I/N, two whole numbers with 1 <= I <= N <= 100000, not '" +
                          std::string(text) + "'"};
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return bad;
    auto number = [](std::string_view t, uint32_t& out) {
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        // from_chars stops at the first byte it can't use, so the end must be reached as well:
        // "3/8x" and "3/8/2" are refused.
        return ec == std::errc() && p == t.data() + t.size() && !t.empty();
    };
    Shard s;
    if (!number(text.substr(0, slash), s.index) || !number(text.substr(slash + 1), s.count))
        return bad;
    if (s.index < 1 || s.index > s.count || s.count > 100000) return bad;
    return s;
}

std::string shardText(const Shard& shard) {
    return std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

bool inShard(const Shard& shard, std::string_view relativePath) {
    if (shard.whole()) return true;
    const std::string hex = sha256Hex(relativePath);
    uint64_t v = 0;
    std::from_chars(hex.data(), hex.data() + 16, v, 16);
    // Remainders start at 0 and indexes at 1: with count 4, a remainder of 2 belongs to shard 3.
    return v % shard.count == shard.index - 1;
}

}  // namespace qm
