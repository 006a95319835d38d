/*
 * Finds the lowest-numbered literal row whose text starts at a position, walking the trie only
 * where many long texts begin alike. The constructor splits the rows by length: direct tables for
 * one and two bytes, a map for three, and maps from the first four or eight bytes to lists of
 * longer texts. match() asks them in that order with one best match passed along, so a later step
 * must offer a lower row to replace it. The lists of near_ and far_ share entries_ and texts_.
 */
#include "core/fingerprint_index.h"

#include <algorithm>
#include <bit>

namespace qm {
namespace {

uint32_t bytesOf(std::string_view t, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && i < t.size(); ++i) v |= uint32_t(uint8_t(t[i])) << (8 * i);
    return v;
}

// The first n bytes of a word read by load64 (all of them from 8 on).
uint64_t lowBytes(uint32_t n) {
    return n >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
}

uint64_t load64(const void* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Whether the n bytes at s equal those at t; both readable for 8 bytes past them.
bool sameBytes(const uint8_t* s, const char* t, uint32_t n) {
    if constexpr (std::endian::native != std::endian::little) {
        return std::memcmp(s, t, n) == 0;
    } else {
        for (; n >= 8; n -= 8, s += 8, t += 8)
            if (load64(s) != load64(t)) return false;
        if (n == 0) return true;
        // The first n bytes are the low ones.
        return ((load64(s) ^ load64(t)) & ((uint64_t(1) << (8 * n)) - 1)) == 0;
    }
}

}  // namespace

FlatMap::FlatMap(const std::vector<Item>& items) {
    if (items.empty()) return;
    // There are more than twice as many slots as items, so some stay empty and a probe for a free
    // one ends. Three items give bit_ceil(7) = 8 slots and a shift of 64 - 3 = 61.
    const size_t size = std::bit_ceil(2 * items.size() + 1);
    shift_ = 64 - std::countr_zero(size);
    mask_ = size - 1;
    slots_.assign(size, Item{});
    for (const Item& item : items) {
        // A taken slot sends the item on to the next, from the last back to slot 0. Equal keys are
        // not looked for here; both callers drop repeats first.
        size_t i = slot(item.key);
        while (slots_[i].value != kAbsent) i = (i + 1) & mask_;
        slots_[i] = item;
    }
}

FingerprintIndex::FingerprintIndex(const std::vector<LiteralTrie::Entry>& rows) {
    std::vector<Entry> near, far;
    std::vector<FlatMap::Item> threes;
    for (const LiteralTrie::Entry& e : rows) {
        const std::string_view t = e.text;
        const size_t n = t.size();
        if (n == 1) {
            if (one_.empty()) one_.assign(256, kNoRow);
            uint32_t& r = one_[uint8_t(t[0])];
            // Rows may share a text and come in any order; the lowest is kept.
            r = std::min(r, e.row);
        } else if (n == 2) {
            if (two_.empty()) two_.assign(size_t(1) << 16, kNoRow);
            uint32_t& r = two_[bytesOf(t, 2)];
            r = std::min(r, e.row);
        } else if (n == 3) {
            threes.push_back({bytesOf(t, 3), e.row, 0});
        } else if (n >= 4) {
            (n < 8 ? near : far).push_back({e.row, uint32_t(n), uint32_t(texts_.size())});
            texts_.append(t);
        }
    }
    anyShort_ = !one_.empty() || !two_.empty() || !threes.empty();
    // The lowest row of each text of three bytes.
    std::sort(threes.begin(), threes.end(), [](const FlatMap::Item& a, const FlatMap::Item& b) {
        return a.key != b.key ? a.key < b.key : a.value < b.value;
    });
    threes.erase(std::unique(threes.begin(), threes.end(),
                             [](const auto& a, const auto& b) { return a.key == b.key; }),
                 threes.end());
    threeRows_ = FlatMap(threes);
    // Eight-byte loads that start at or after the last text's key must stay inside the string.
    // addLists makes such loads, so the padding comes first.
    texts_.append(8, '\0');
    // A clear byte tells match() that no text of four to seven bytes begins this way and saves the
    // map lookup; a hash collision costs just that lookup.
    if (!near.empty()) nearSeen_.assign(size_t(1) << 14, 0);
    for (const Entry& e : near)
        nearSeen_[nearHash(load32(reinterpret_cast<const uint8_t*>(texts_.data()) + e.text))] = 1;
    near_ = addLists(near, 4);
    far_ = addLists(far, 8);
}

FlatMap FingerprintIndex::addLists(const std::vector<Entry>& entries, size_t keyBytes) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(texts_.data());
    auto text = [&](const Entry& e) { return std::string_view(texts_).substr(e.text, e.length); };
    struct Keyed {
        uint64_t key;
        Entry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const Entry& e : entries)
        keyed.push_back(
            {keyBytes == 4 ? uint64_t(load32(bytes + e.text)) : load64(bytes + e.text), e});
    // By key, then row: equal keys come together, each run in row order.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.entry.row < b.entry.row;
    });
    std::vector<FlatMap::Item> items;
    std::vector<Entry> run;
    for (size_t lo = 0; lo < keyed.size();) {
        size_t hi = lo + 1;
        while (hi < keyed.size() && keyed[hi].key == keyed[lo].key) ++hi;
        // Of equal texts only the lowest row can hit.
        run.clear();
        for (size_t i = lo; i < hi; ++i) run.push_back(keyed[i].entry);
        // Say rows 2 abcd, 5 abcdef and 7 abcd share a key. The stable sort keeps 2 before 7, so
        // unique drops 7; the last sort restores the row order that scanList needs to stop early.
        if (run.size() > 1) {
            std::stable_sort(run.begin(), run.end(),
                             [&](const Entry& a, const Entry& b) { return text(a) < text(b); });
            run.erase(
                std::unique(run.begin(), run.end(),
                            [&](const Entry& a, const Entry& b) { return text(a) == text(b); }),
                run.end());
            std::sort(run.begin(), run.end(),
                      [](const Entry& a, const Entry& b) { return a.row < b.row; });
        }
        const uint32_t count = uint32_t(run.size());
        // The run will start where entries_ ends now, so it is appended only after this. match()
        // heeds the trie mark for far lists only.
        items.push_back(
            {keyed[lo].key, uint32_t(entries_.size()), count | (count > kTrieFrom ? kTrieBit : 0)});
        // The bytes after the key at hand in the entry: most texts end within them.
        for (Entry& e : run)
            e.after = load64(bytes + e.text + keyBytes) & lowBytes(e.length - keyBytes);
        entries_.insert(entries_.end(), run.begin(), run.end());
        lo = hi;
    }
    return FlatMap(items);
}

// Leaves best.row and best.length alone unless a lower row matches. known is the number of key
// bytes the map lookup has already compared, so an entry of exactly that length matches at once.
void FingerprintIndex::scanList(const uint8_t* s, const List& list, uint32_t known,
                                LiteralMatch& best) const {
    const char* texts = texts_.data();
    const uint64_t next = load64(s + known);
    for (uint32_t i = list.from; i < list.from + list.count; ++i) {
        const Entry& e = entries_[i];
        // Rows rise along the list, so nothing from here on can beat best.
        if (e.row >= best.row) return;
        best.walked += 1 + e.length / 8;
        const uint32_t rest = e.length - known;
        // Settles up to eight bytes past the key from the entry itself. A far text of 20 bytes has
        // rest = 12: eight are compared here, the last four by sameBytes.
        if (((next ^ e.after) & lowBytes(rest)) != 0) continue;
        if (rest <= 8 || sameBytes(s + known + 8, texts + e.text + known + 8, rest - 8)) {
            best.row = e.row;
            best.length = e.length;
            return;
        }
    }
}

// The row number decides, not the length: with row 3 a and row 1 abc, input abc first gives row 3,
// then row 1 with length 3.
void FingerprintIndex::matchShort(const uint8_t* s, LiteralMatch& best) const {
    if (!one_.empty() && one_[s[0]] < best.row) {
        best.row = one_[s[0]];
        best.length = 1;
    }
    if (!two_.empty()) {
        const uint32_t r = two_[size_t(s[0]) | size_t(s[1]) << 8];
        if (r < best.row) {
            best.row = r;
            best.length = 2;
        }
    }
    const FlatMap::Item* three = threeRows_.find(load32(s) & 0xFFFFFFu);
    if (three != nullptr && three->value < best.row) {
        best.row = three->value;
        best.length = 3;
    }
}

LiteralMatch FingerprintIndex::match(const uint8_t* s, const LiteralTrie& all) const {
    LiteralMatch best;
    best.walked = 1;
    if (anyShort_) matchShort(s, best);
    if (!nearSeen_.empty() && nearSeen_[nearHash(load32(s))]) {
        if (const FlatMap::Item* near = near_.find(load32(s))) scanList(s, listOf(*near), 4, best);
    }
    // Asked even after a near hit, since a longer text may have the lower row: row 5 abcd gives
    // way to row 2 abcdefgh.
    const FlatMap::Item* far = far_.find(load64(s));
    if (far == nullptr) return best;
    const List list = listOf(*far);
    if (!list.trie) {
        scanList(s, list, 8, best);
        return best;
    }
    // best.row goes in as the limit, and a row that comes back is taken without another
    // comparison. The trie must hold the same rows as this index.
    const LiteralMatch t = all.match(s, best.row);
    best.walked += t.walked;
    if (t.row != kNoRow) {
        best.row = t.row;
        best.length = t.length;
    }
    return best;
}

}  // namespace qm
