#pragma once
// A run over many machines: the files are divided into N disjoint parts by a
// stable hash of their path relative to the source, so that every machine
// agrees without talking to the others; shard I makes part I only. Folders
// are made by every shard, which tolerates the others making them at the same
// time.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qm {

struct Shard {
    uint32_t index = 1;  // 1 .. count
    uint32_t count = 1;
    bool whole() const { return count <= 1; }
    bool operator==(const Shard&) const = default;
};

// "I/N" with 1 <= I <= N <= 100000; the error says what is wrong.
Result<Shard> parseShard(std::string_view text);
// "I/N".
std::string shardText(const Shard& shard);

// Whether the file at path (relative to the source, as bytes) is the shard's:
// the first 8 bytes of the path's SHA-256, taken as a number, modulo count.
bool inShard(const Shard& shard, std::string_view relativePath);

}  // namespace qm
