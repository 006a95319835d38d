// The leak search against a plain reference on generated lists and texts: the
// reference tries every needle at every offset (every character, for the case
// needles) and knows nothing of automata, windows or blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "formats/leak_fold.h"
#include "formats/leak_search.h"

namespace qm {
namespace {

// Works in two passes: byte and lower-case needles are looked up at every offset, folded needles
// at every character. The findings are then put in order and reduced to one per offset and row.
std::vector<LeakFinding> reference(const std::vector<LeakNeedle>& needles, std::string_view text) {
    std::vector<LeakFinding> found;
    // These keys are views into the needles' own bytes, so the needles must outlive the maps. The
    // folded map has string keys because it is searched with a prefix built up as a string.
    std::unordered_map<std::string_view, std::vector<const LeakNeedle*>> raw, lower;
    std::unordered_map<std::string, std::vector<const LeakNeedle*>> folded;
    std::vector<size_t> rawLengths;
    size_t longestFolded = 0;
    for (const LeakNeedle& n : needles) {
        if (n.match == LeakMatch::Folded) {
            folded[n.bytes].push_back(&n);
            longestFolded = std::max(longestFolded, n.bytes.size());
        } else {
            (n.match == LeakMatch::Bytes ? raw : lower)[n.bytes].push_back(&n);
            rawLengths.push_back(n.bytes.size());
        }
    }
    std::string lowerText(text);
    for (char& c : lowerText)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    // Each length must be tried only once, and in rising order: the break below relies on every
    // later length being too long as well.
    std::sort(rawLengths.begin(), rawLengths.end());
    rawLengths.erase(std::unique(rawLengths.begin(), rawLengths.end()), rawLengths.end());
    for (size_t at = 0; at < text.size(); ++at)
        for (size_t length : rawLengths) {
            if (at + length > text.size()) break;
            if (auto it = raw.find(text.substr(at, length)); it != raw.end())
                for (const LeakNeedle* n : it->second) found.push_back({at, n->row, n->form});
            if (lower.empty()) continue;
            // Lowering ASCII letters keeps the length, so an offset means the same in both texts.
            // A needle that held ASCII capitals could not be found here.
            auto it = lower.find(std::string_view(lowerText).substr(at, length));
            if (it != lower.end())
                for (const LeakNeedle* n : it->second) found.push_back({at, n->row, n->form});
        }
    // The text's characters (a byte that begins no valid sequence is one), each folded.
    std::vector<size_t> starts;
    std::vector<std::string> folds;
    auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t at = 0; at < text.size();) {
        Utf8Char c = decodeUtf8(bytes + at, text.size() - at);
        // An invalid byte counts as one character, so the loop moves on whatever the text holds.
        size_t length = c.valid ? c.length : 1;
        starts.push_back(at);
        folds.push_back(foldCaseUtf8(text.substr(at, length)));
        at += length;
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        std::string prefix;
        // The prefix grows by whole folded characters, so a folded needle matches only if it
        // begins and ends at character boundaries. When one character folds to several letters, a
        // needle that ends among them is not found. Once the prefix is as long as the longest
        // needle, going on could find nothing more.
        for (size_t j = i; j < starts.size() && prefix.size() < longestFolded; ++j) {
            prefix += folds[j];
            auto it = folded.find(prefix);
            if (it != folded.end())
                for (const LeakNeedle* n : it->second)
                    found.push_back({starts[i], n->row, n->form});
        }
    }
    std::sort(found.begin(), found.end(), [](const LeakFinding& a, const LeakFinding& b) {
        return std::tie(a.offset, a.row, a.form) < std::tie(b.offset, b.row, b.form);
    });
    // Form is left out of this comparison, and the sort has put the lowest form first. A row found
    // at one offset both as exact bytes and by case therefore stays as one finding, with the form
    // that comes first in the enum.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const LeakFinding& a, const LeakFinding& b) {
                                return a.offset == b.offset && a.row == b.row;
                            }),
                found.end());
    return found;
}

// Name parts, some with letters outside ASCII in either case, some that fold to
// other lengths (ß, the Kelvin sign, İ), some outside Windows-1252.
const char* const kParts[] = {
    "jan",
    "de",
    "vries",
    "zo\xC3\xAB",
    "janssen",
    "bakker",
    "m\xC3\xBCller",
    "M\xC3\x9CLLER",
    "stra\xC3\x9F"
    "e",
    "\xC5\x81ukasz",
    "\xC3\x98stergaard",
    "\xE2\x84\xAA"
    "arl",
    "\xC4\xB0lker",
    "\xCE\xA3\xCF\x89\xCF\x84\xCE\xB7\xCF\x81",
    "ren\xC3\xA9",
    "RENE\xCC\x81",
    "van",
    "der",
    "berg",
    "smit",
};

std::string capitalised(std::string part, std::mt19937& rng) {
    // Only an ASCII lower-case first letter can change, so a part that begins with a multi-byte
    // character is returned as it is.
    if (!part.empty() && part[0] >= 'a' && part[0] <= 'z' && rng() % 2)
        part[0] = char(part[0] - 32);
    return part;
}

struct Generated {
    std::vector<LeakRow> rows;
    std::vector<LeakNeedle> needles;
    std::string text;
};

Generated generate(uint32_t seed, size_t rowCount, size_t textBytes) {
    std::mt19937 rng(seed);
    auto part = [&] { return std::string(kParts[rng() % std::size(kParts)]); };
    Generated g;
    for (size_t r = 0; r < rowCount; ++r) {
        std::string left = capitalised(part(), rng);
        // Adds none, one or two further parts, joined by a space three times in four and otherwise
        // by a hyphen.
        for (size_t k = rng() % 3; k > 0; --k)
            left += (rng() % 4 ? " " : "-") + capitalised(part(), rng);
        left += std::to_string(rng() % 50);  // many distinct rows over few parts
        if (rng() % 10 == 0) {
            // A wildcard row: its literal part is cut after 1 to 6 bytes.
            size_t cut = std::min<size_t>(1 + rng() % 6, left.size());
            // The cut counts bytes, not characters: "jan7" cut at 3 becomes "jan*7", while a cut
            // at 3 in "zoë7" falls inside the ë and leaves half of it on either side.
            g.rows.push_back({left.substr(0, cut) + "*" + left.substr(cut), true, '*'});
        } else {
            g.rows.push_back({left, false, 0});
        }
    }
    g.needles = leakNeedles(g.rows);
    // Prose of parts and noise, with needles' bytes and changed case put in.
    const char* const noise[] = {" ",        ", ",           ". ",        "\n",   "\r\n",
                                 "\xC3\x8B", "\xE1\xBA\x9E", "\xC3",      "\x80", "\xE2\x82",
                                 "\xCC\x88", "\xC3\x9F",     "E\xCC\x88", "\0"};
    while (g.text.size() < textBytes) {
        // Of eight rolls one puts in a needle, two put in noise and five put in a part with a
        // number. The last piece may carry the text past textBytes.
        switch (rng() % 8) {
            case 0: {
                const LeakNeedle& n = g.needles[rng() % g.needles.size()];
                std::string bytes = n.bytes;
                if (rng() % 2)  // some ASCII letters in the other case
                    for (char& c : bytes)
                        if (rng() % 3 == 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                            c = char(c ^ 0x20);
                // A copy without its last byte is a near miss: the search must not report that
                // needle here unless the text that follows happens to complete it.
                if (rng() % 4 == 0) bytes.resize(bytes.size() - 1);  // cut short
                g.text += bytes;
                break;
            }
            case 1:
            case 2: {
                std::string n = noise[rng() % std::size(noise)];
                // The "\0" entry becomes an empty string when built from a C string, so an empty
                // result stands for one zero byte.
                g.text += n.empty() ? std::string(1, '\0') : n;
                break;
            }
            default:
                // Rows end in 0 to 49, the text in 0 to 59, so some numbers belong to no row. A
                // shorter one can still match inside: a row "jan5" is found in "jan55".
                g.text += capitalised(part(), rng) + std::to_string(rng() % 60);
        }
    }
    return g;
}

TEST(LeakDifferential, ManyRowsOnGeneratedTextMatchTheReference) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        Generated g = generate(seed, 1000, 20000);
        LeakSearcher searcher(g.needles);
        std::vector<LeakFinding> expected = reference(g.needles, g.text);
        // Without enough expected findings the comparison could pass on two nearly empty lists.
        ASSERT_GT(expected.size(), 200u) << "the text holds too few needles to test with";
        // Bytes one by one on one seed only: that is slow under the sanitizers.
        std::vector<size_t> blocks = {13, 4096, size_t(1) << 20};
        if (seed == 1) blocks.push_back(1);
        for (size_t block : blocks) {
            LeakCheckOptions options;
            options.blockSize = block;
            std::vector<LeakFinding> got = checkLeaks(searcher, g.text, options).findings;
            // Comparing one by one up to the shorter length shows where the lists first part. The
            // sizes come last, which catches findings missing or left over at the end.
            for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
                ASSERT_EQ(got[i], expected[i])
                    << "seed " << seed << ", block " << block << ", finding " << i << " at "
                    << got[i].offset << " / " << expected[i].offset;
            ASSERT_EQ(got.size(), expected.size()) << "seed " << seed << ", block " << block;
        }
    }
}

// The comparison with the reference says nothing about a form that never turns up, so this makes
// sure that a generated text yields each of the six. A form that was not found reads as 0 from the
// map and fails.
TEST(LeakDifferential, EveryFormIsAmongTheFindings) {
    Generated g = generate(7, 1000, 20000);
    LeakSearcher searcher(g.needles);
    std::map<LeakForm, size_t> forms;
    for (const LeakFinding& f : checkLeaks(searcher, g.text).findings) ++forms[f.form];
    for (LeakForm form : {LeakForm::Exact, LeakForm::Nfd, LeakForm::Case, LeakForm::Cp1252,
                          LeakForm::Utf16le, LeakForm::Utf16be})
        EXPECT_GT(forms[form], 0u) << leakFormName(form);
}

}  // namespace
}  // namespace qm
