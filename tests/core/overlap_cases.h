#pragma once
// Tables whose rows overlap as much as they can, and inputs made of their
// pieces: long shared prefixes, rows that are prefixes or suffixes of each
// other, many wildcard rows behind one key, tails that the key holds too,
// zero bytes and line ends among them.
#include <string>

#include "core/replacement_table.h"
#include "support/engine_cases.h"

namespace qm::testing {

// A text of about len bytes, often the repeats of a short period.
inline std::string overlappingBase(Generator& gen, int len) {
    if (gen.chance(40)) return gen.text("abc", len, len);
    const std::string period = gen.text(gen.chance(60) ? "ab" : "abc\r", 1, 3);
    std::string base;
    while (int(base.size()) < len) base += period;
    base.resize(size_t(len));
    return base;
}

// Two to thirteen rows around one base text of up to maxBase bytes.
inline ReplacementRows overlappingRows(Generator& gen, uint8_t joker, int maxBase) {
    const std::string base = overlappingBase(gen, 2 + gen.below(maxBase - 1));
    const char G = char(joker == 0 ? '_' : joker);
    auto prefix = [&](size_t n) { return base.substr(0, n); };
    auto suffix = [&](size_t n) { return base.substr(base.size() - n); };
    ReplacementRows rows;
    const int n = 2 + gen.below(12);
    for (int i = 0; i < n; ++i) {
        const size_t cut = 1 + size_t(gen.below(int(base.size())));
        std::string left;
        switch (gen.below(9)) {
            case 0:
                left = prefix(cut);
                break;
            case 1:
                left = suffix(cut);
                break;
            case 2:
                left = base + gen.text("abcd", 1, 2);
                break;
            case 3:  // wildcard rows behind one key
                left = prefix(cut) + G + gen.text("abcd\r", 1, 3);
                break;
            case 4: {  // the tail before the wildcard too
                const std::string tail = suffix(std::min<size_t>(cut, 4));
                left = tail + prefix(size_t(gen.below(int(base.size())))) + G + tail;
                break;
            }
            case 5:  // a tail that repeats the base
                left = prefix(cut) + G + base.substr(cut / 2);
                break;
            case 6:  // the wildcard last
                left = prefix(cut) + G;
                break;
            case 7:
                left = base.substr(size_t(gen.below(int(base.size()))), cut);
                break;
            default:
                left = base;
        }
        if (gen.chance(4)) left.insert(size_t(gen.below(int(left.size()) + 1)), 1, '\0');
        if (gen.chance(4)) left.insert(size_t(gen.below(int(left.size()) + 1)), "[CRLF]");
        rows.push_back({left, gen.text(std::string(kRightBytes) + G, 0, 3)});
    }
    return rows;
}

// About size bytes of the rows' pieces: whole, cut short, repeated, with the
// wildcard's place filled, and a few other bytes between them.
inline std::string overlappingInput(Generator& gen, const ReplacementTable& table, size_t size) {
    std::string s;
    while (s.size() < size) {
        const std::string& left = table.LeftBytes[size_t(gen.below(table.N_Replacements))];
        std::string piece = left;
        switch (gen.below(5)) {
            case 0:
                piece = left.substr(0, size_t(gen.below(int(left.size()) + 1)));
                break;
            case 1:
                for (int k = gen.below(4); k > 0; --k) piece += left;
                break;
            case 2:
                piece = left.substr(size_t(gen.below(int(left.size()) + 1)));
                break;
            default:
                break;
        }
        s += piece;
        if (gen.chance(40)) s += gen.text(kInputBytes, 0, 2);
    }
    return s;
}

}  // namespace qm::testing
