#pragma once
// Which literal row starts at a position: the rows by the first four bytes of
// their text, kept in row order and split on the next four bytes where many
// begin alike, the lowest row that matches winning; texts of one to three
// bytes in tables of their own. Built once per compiled table, read by every
// scan at once. Not for use outside core/.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/literal_trie.h"

namespace qm {

// An open-addressed map from 64-bit keys to 32-bit values, built once.
// An open-addressed map from 64-bit keys to two 32-bit values, built once.
class FlatMap {
  public:
    static constexpr uint32_t kAbsent = UINT32_MAX;
    struct Item {
        uint64_t key = 0;
        uint32_t value = kAbsent;  // kAbsent: an empty slot
        uint32_t extra = 0;
    };

    FlatMap() = default;
    // Keys must be distinct; no value may be kAbsent.
    explicit FlatMap(const std::vector<Item>& items);

    // The item of key, or nullptr.
    const Item* find(uint64_t key) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = slot(key);; i = (i + 1) & mask_) {
            const Item& x = slots_[i];
            if (x.value == kAbsent) return nullptr;
            if (x.key == key) return &x;
        }
    }

  private:
    size_t slot(uint64_t key) const {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    std::vector<Item> slots_;
    size_t mask_ = 0;
    int shift_ = 64;
};

class FingerprintIndex {
  public:
    // A list of rows with the same first eight bytes longer than this goes to the trie.
    static constexpr uint32_t kTrieFrom = 16;

    FingerprintIndex() = default;
    // The literal rows' texts (not empty, no zero byte).
    explicit FingerprintIndex(const std::vector<LiteralTrie::Entry>& rows);

    // The lowest literal row whose text starts at s. s must be readable for
    // the longest text + LiteralTrie::kSlack bytes; all is the trie of every
    // literal row, asked where many rows begin alike.
    LiteralMatch match(const uint8_t* s, const LiteralTrie& all) const;

    struct Entry {
        uint32_t row;
        uint32_t length;
        uint32_t text;       // where its bytes start in texts_
        uint64_t after = 0;  // in a list: the 8 bytes after its key (zeros past its end)
    };

  private:
    // Rows in row order: entries [from, from + count), kept in a map's item
    // (value: from; extra: count, the top bit set where the trie decides).
    struct List {
        uint32_t from = 0, count = 0;
        bool trie = false;  // too many alike: the trie decides
    };
    static constexpr uint32_t kTrieBit = uint32_t(1) << 31;
    static List listOf(const FlatMap::Item& item) {
        return {item.value, item.extra & ~kTrieBit, (item.extra & kTrieBit) != 0};
    }

    static uint32_t load32(const uint8_t* s) {
        return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
    }
    static uint64_t load64(const uint8_t* s) {
        return uint64_t(load32(s)) | uint64_t(load32(s + 4)) << 32;
    }
    static uint32_t nearHash(uint32_t v) { return (v * 0x85EBCA77u) >> 18; }  // 14 bits

    // The lowest row of list below best.row that matches at s, whose first
    // `known` bytes are known to match.
    void scanList(const uint8_t* s, const List& list, uint32_t known, LiteralMatch& best) const;
    void matchShort(const uint8_t* s, LiteralMatch& best) const;
    // Lists of the entries by key, each in row order; returns the map key -> list.
    FlatMap addLists(const std::vector<Entry>& entries, size_t keyBytes);

    // Literal texts of one, two and three bytes: the lowest row of each.
    bool anyShort_ = false;
    std::vector<uint32_t> one_;  // by byte
    std::vector<uint32_t> two_;  // by the two bytes, low first
    FlatMap threeRows_;          // by the three bytes, low first

    std::string texts_;  // every literal text of four bytes or more, 8 spare bytes at the end
    std::vector<Entry> entries_;
    // Texts of four to seven bytes by their first four, the longer ones by their first eight.
    std::vector<uint8_t> nearSeen_;  // per hash of four bytes: some text of four to seven bytes
    FlatMap near_, far_;
};

}  // namespace qm
