#include "core/engine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/deep_scan.h"
#include "core/engine_impl.h"
#include "core/scanner.h"
#include "platform/memory_streams.h"

namespace qm {

namespace {

bool isLiteral(std::string_view left, std::string_view tail, uint8_t joker) {
    if (left.empty() || int64_t(left.size()) > kMaxAttemptBytes || !tail.empty()) return false;
    if (left.find('\0') != std::string_view::npos) return false;
    return joker == 0 || left.find(char(joker)) == std::string_view::npos;
}

uint64_t ceilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// The deep scan's automaton holds every byte of the texts that do not share a
// prefix; past this many nodes (about 21 bytes each) the scan does without it.
constexpr size_t kMaxAutomatonNodes = size_t(1) << 22;

// Whether an attempt of g looks for its tail: only a tail without a zero byte
// can end before the attempt does.
bool searchesTail(const GeneralRow& g) {
    return g.kind == GeneralRow::Kind::Stepwise && !g.keyFound && !g.tail.empty() &&
           g.tail.find('\0') == std::string::npos;
}

// What the deep way reads off the terminals of its automaton d->automaton
// over the literal texts and then the general rows' keys and tails (tailText:
// per general row, the text number of its tail, or SIZE_MAX).
void readTerminals(const Engine::Impl& impl, const std::vector<LiteralTrie::Entry>& literals,
                   const std::vector<size_t>& tailText, DeepTables& d) {
    const PrefixAutomaton& a = d.automaton;
    const std::vector<GeneralRow>& general = impl.general;
    const size_t terminals = a.terminals();
    std::vector<uint32_t> row(terminals, kNoRow);
    for (size_t i = 0; i < literals.size(); ++i) {
        uint32_t& r = row[a.terminalOf(i)];
        r = std::min(r, literals[i].row);
    }
    // Terminals come in depth-first order: the ones above t are on a stack.
    d.pathRow.assign(terminals, kNoRow);
    d.pathLength.assign(terminals, 0);
    std::vector<uint32_t> above;
    for (uint32_t t = 0; t < terminals; ++t) {
        while (!above.empty() && a.below(above.back()) <= t) above.pop_back();
        d.pathRow[t] = row[t];
        d.pathLength[t] = a.terminalDepth(t);
        if (!above.empty() && d.pathRow[above.back()] < d.pathRow[t]) {
            d.pathRow[t] = d.pathRow[above.back()];
            d.pathLength[t] = d.pathLength[above.back()];
        }
        above.push_back(t);
    }
    for (size_t i = 0; i < general.size(); ++i) {
        d.keyTerminal.push_back(a.terminalOf(literals.size() + i));
        d.tailTerminal.push_back(tailText[i] == SIZE_MAX ? PrefixAutomaton::kNone
                                                         : a.terminalOf(tailText[i]));
    }
    const size_t rows = impl.literalRight.size();
    d.slotFrom.resize(rows + 1);
    for (size_t r = 0, slot = 0; r <= rows; ++r) {
        while (slot < general.size() && general[slot].row < r) ++slot;
        d.slotFrom[r] = uint32_t(slot);
    }
}

// The automaton over the texts of impl, and what the deep way reads off its
// terminals; nullptr when stop said so.
std::unique_ptr<DeepTables> buildDeepTables(const Engine::Impl& impl,
                                            const std::function<bool()>& stop) {
    const std::vector<GeneralRow>& general = impl.general;
    // The literal texts, taken from the trie (the lowest row of each).
    std::string bytes;
    std::vector<std::pair<size_t, uint32_t>> ends;  // per literal text: where it ends, its row
    impl.trie.forEachText([&](std::string_view text, uint32_t row) {
        bytes.append(text);
        ends.push_back({bytes.size(), row});
    });
    std::vector<LiteralTrie::Entry> literals;
    for (size_t i = 0, from = 0; i < ends.size(); from = ends[i++].first)
        literals.push_back(
            {std::string_view(bytes).substr(from, ends[i].first - from), ends[i].second});
    std::vector<std::string_view> texts;
    for (const LiteralTrie::Entry& e : literals) texts.push_back(e.text);
    for (const GeneralRow& g : general)
        texts.push_back(std::string_view(g.left).substr(0, g.prefix));
    std::vector<size_t> tailText(general.size(), SIZE_MAX);
    for (size_t i = 0; i < general.size(); ++i) {
        if (!searchesTail(general[i])) continue;
        tailText[i] = texts.size();
        texts.push_back(general[i].tail);
    }
    auto d = std::make_unique<DeepTables>();
    d->automaton = PrefixAutomaton(texts, kMaxAutomatonNodes, stop);
    if (d->automaton.stopped()) return nullptr;
    if (!d->automaton.failed() && !d->automaton.empty())
        readTerminals(impl, literals, tailText, *d);
    return d;
}

}  // namespace

const DeepTables* Engine::Impl::deepTables(const std::function<bool()>& stop) const {
    if (const DeepTables* d = deepReady_.load(std::memory_order_acquire)) return d;
    {
        std::lock_guard<std::mutex> lock(deepMutex_);
        if (const DeepTables* d = deepReady_.load(std::memory_order_relaxed)) return d;
        if (deepBuilding_) return nullptr;
        deepBuilding_ = true;
    }
    std::unique_ptr<DeepTables> d = buildDeepTables(*this, stop);
    std::lock_guard<std::mutex> lock(deepMutex_);
    deepBuilding_ = false;
    if (!d) return nullptr;
    deep_ = std::move(d);
    deepReady_.store(deep_.get(), std::memory_order_release);
    return deep_.get();
}

Engine::Engine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Engine::~Engine() = default;

namespace {

// Sorts the table's rows into literal ones (entries, their right texts in
// impl) and general ones (impl.general), leaving out those that never hit or
// never win; leads: what a hit of each must find at its position, the
// literal rows' first.
class RowSorter {
  public:
    RowSorter(const ReplacementTable& table, uint8_t joker, Engine::Impl& impl)
        : table_(table), joker_(joker), impl_(impl) {}

    void run(std::vector<LiteralTrie::Entry>& entries) {
        for (size_t r = 0; r < impl_.literalRight.size(); ++r) {
            const int64_t len = table_.LeftLen[r];
            if (len <= 0 || table_.leftByte(1, int64_t(r)) == 0) continue;  // never hits
            const std::string_view bytes = table_.LeftBytes[r];
            const std::string_view tail = r < table_.LeftTail.size()
                                              ? std::string_view(table_.LeftTail[r])
                                              : std::string_view();
            // (A text past MaxLeft or with bytes past LeftLen is left to the step rules.)
            if (int64_t(bytes.size()) == len && len <= table_.MaxLeft &&
                isLiteral(bytes, tail, joker_)) {
                entries.push_back({bytes, uint32_t(r)});
                addLiteralRight(r);
                continue;
            }
            GeneralRow g;
            if (makeGeneralRow(table_, uint32_t(r), joker_, g) && !outdone(g))
                addGeneral(std::move(g));
        }
    }

  private:
    void addLiteralRight(size_t r) {
        std::string& right = impl_.literalRight[r];
        for (int64_t q = 1; q <= table_.RightLen[r]; ++q) {
            const uint8_t b = table_.rightByte(q, int64_t(r));
            if (joker_ == 0 || b != joker_) right.push_back(char(b));  // no capture to write
        }
        impl_.growth = std::max(impl_.growth, ceilDiv(right.size(), uint64_t(table_.LeftLen[r])));
    }

    void addGeneral(GeneralRow g) {
        // A hit takes at least the prefix; each wildcard of the right text writes
        // at most the bytes taken again.
        const uint64_t jokers =
            joker_ == 0 ? 0 : uint64_t(std::count(g.right.begin(), g.right.end(), char(joker_)));
        impl_.growth =
            std::max(impl_.growth,
                     ceilDiv(g.right.size() - jokers, std::max<uint64_t>(1, g.prefix)) + jokers);
        impl_.general.push_back(std::move(g));
    }

    // A general row never wins where an earlier one hits whenever it does: the
    // same text and tail, or the same key with no more bytes needed after it.
    bool outdone(const GeneralRow& g) {
        std::string whole = std::to_string(g.len);
        whole.append(1, '\x01').append(g.left).append(1, '\x01').append(g.tail);
        if (!seen_.insert(std::move(whole)).second) return true;
        if (g.afterKey < 0) return false;
        const auto [it, added] =
            fewestAfterKey_.try_emplace(g.left.substr(0, g.prefix), g.afterKey);
        if (!added && it->second <= g.afterKey) return true;
        it->second = g.afterKey;
        return false;
    }

    const ReplacementTable& table_;
    const uint8_t joker_;
    Engine::Impl& impl_;
    std::unordered_set<std::string> seen_;
    std::unordered_map<std::string, int32_t> fewestAfterKey_;
};

// The deep way's longest text.
uint32_t deepDepthOf(const Engine::Impl& impl, const std::vector<LiteralTrie::Entry>& entries) {
    uint32_t depth = 0;
    for (const LiteralTrie::Entry& e : entries) depth = std::max(depth, uint32_t(e.text.size()));
    for (const GeneralRow& g : impl.general) {
        depth = std::max(depth, g.prefix);
        if (searchesTail(g)) depth = std::max(depth, uint32_t(g.tail.size()));
    }
    return depth;
}

// The tries, the start filter and the fingerprint index over the literal rows
// (entries) and the general rows' keys.
void buildIndexes(Engine::Impl& impl, std::vector<LiteralTrie::Entry> entries) {
    std::vector<std::string_view> leads, keys;  // what a hit must find at its position
    for (const LiteralTrie::Entry& e : entries) leads.push_back(e.text);
    impl.index = FingerprintIndex(entries);
    impl.trie = LiteralTrie(std::move(entries));
    std::vector<LiteralTrie::Entry> prefixes;
    for (size_t i = 0; i < impl.general.size(); ++i) {
        const GeneralRow& g = impl.general[i];
        prefixes.push_back({std::string_view(g.left).substr(0, g.prefix), uint32_t(i)});
        keys.push_back(prefixes.back().text);
    }
    impl.generalIndex = LiteralTrie(std::move(prefixes), true);
    leads.insert(leads.end(), keys.begin(), keys.end());
    // Nothing hits where no row's lead starts.
    impl.filter = FingerprintFilter(leads, impl.options.vectorFilter);
    impl.generalStarts = StartFilter(keys);
}

// How much of the input a scan keeps at hand: every walk reads at most its
// longest text + kSlack bytes (the start filter 8 bytes past a position), an
// attempt at most kMaxAttemptBytes + 2.
void setWindow(Engine::Impl& impl) {
    const size_t longest = std::max(impl.trie.maxLength(), impl.generalIndex.maxLength());
    impl.need = longest + LiteralTrie::kSlack;
    if (!impl.general.empty()) impl.need = std::max(impl.need, size_t(kMaxAttemptBytes) + 2);
    if (impl.deepDepth > 0) impl.need = std::max(impl.need, size_t(DeepScan::lookAhead(impl)));
    impl.pad = std::min(longest + 64, impl.need + 1);
}

}  // namespace

std::shared_ptr<const Engine> Engine::compile(const ReplacementTable& table, uint8_t joker,
                                              EngineOptions options) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->context = {joker, table.MaxLeft};
    const size_t rows = std::min({size_t(std::max(table.N_Replacements, 0)), table.LeftLen.size(),
                                  table.LeftBytes.size(), table.RightLen.size()});
    impl->literalRight.resize(rows);
    impl->rowCount = size_t(std::max(table.N_Replacements, 0));
    std::vector<LiteralTrie::Entry> entries;
    RowSorter(table, joker, *impl).run(entries);
    impl->deepDepth = deepDepthOf(*impl, entries);
    buildIndexes(*impl, std::move(entries));
    setWindow(*impl);
    return std::shared_ptr<const Engine>(new Engine(std::move(impl)));
}

ScanResult Engine::scan(InputFile& in, OutputFile& out, ScanMonitor& monitor) const {
    // A file's size (where it is known) sizes the buffers once, so that none
    // grows and is copied on the way.
    const FileInfo info = in.info();
    const uint64_t hint = info.kind == FileKind::File && info.size > 0 ? info.size + 1 : UINT64_MAX;
    return Scanner(*impl_, in, out, monitor, 0, hint).run();
}

std::string Engine::transform(std::string_view input, uint64_t* hits,
                              std::vector<uint64_t>* rowHits) const {
    std::string output;
    output.reserve(input.size());
    MemoryInput in(input);
    StringOutput out(output);
    NoMonitor monitor;
    Scanner scanner(*impl_, in, out, monitor, 0, input.size(), rowHits != nullptr, &output);
    ScanResult r = scanner.run();
    if (hits != nullptr) *hits = r.hits;
    if (rowHits != nullptr) *rowHits = std::move(r.rowHits);
    return output;
}

std::vector<Replacement> Engine::replacements(std::string_view input) const {
    std::string output;
    output.reserve(input.size());
    MemoryInput in(input);
    StringOutput out(output);
    NoMonitor monitor;
    std::vector<RecordedHit> recorded;
    Scanner scanner(*impl_, in, out, monitor, 0, input.size(), false, &output);
    scanner.record(&recorded, UINT64_MAX);
    scanner.run();
    // Between hits the output is the input copied: a replacement starts where
    // the bytes copied since the last one end.
    std::vector<Replacement> found;
    found.reserve(recorded.size());
    uint64_t inEnd = 0, outEnd = 0;
    for (const RecordedHit& h : recorded) {
        const uint64_t outStart = outEnd + (h.at - inEnd);
        found.push_back({h.at, h.taken, int32_t(h.row),
                         output.substr(size_t(outStart), size_t(h.outEnd - outStart))});
        inEnd = h.at + h.taken;
        outEnd = h.outEnd;
    }
    return found;
}

}  // namespace qm
