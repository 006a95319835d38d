#include "formats/leak_search.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>

namespace qm {

namespace {

// A long window's folded text is searched in parts of at least this many bytes
// (and twice the reach), so a file full of changed characters keeps a bounded
// buffer and its findings don't wait long.
constexpr uint64_t kWindowPart = 4 << 10;

// The most bytes one step of a scan takes on.
constexpr size_t kPiece = 1 << 20;

uint8_t lowerAscii(uint8_t b) {
    return b >= 'A' && b <= 'Z' ? uint8_t(b + 32) : b;
}

bool findingBefore(const LeakFinding& a, const LeakFinding& b) {
    return std::tie(a.offset, a.row, a.form) < std::tie(b.offset, b.row, b.form);
}

}  // namespace

LeakSearcher::LeakSearcher(std::vector<LeakNeedle> needles) : needles_(std::move(needles)) {
    std::vector<std::string_view> patterns;
    size_t longestFolded = 0;
    for (const LeakNeedle& needle : needles_) {
        patterns.push_back(needle.bytes);
        longest_ = std::max(longest_, needle.bytes.size());
        if (needle.match == LeakMatch::Folded) {
            anyFolded_ = true;
            longestFolded = std::max(longestFolded, needle.bytes.size());
        }
    }
    automaton_ = LeakAutomaton(patterns);
    longestFolded_ = longestFolded;
    reach_ = 4 * longestFolded + 8;

    // The code points of the case needles, and the changed characters whose
    // folds are made of them.
    std::vector<bool> inNeedles(0x10000, false);
    auto codePoints = [](const uint8_t* s, size_t n, auto&& f) {
        for (size_t i = 0; i < n;) {
            Utf8Char c = decodeUtf8(s + i, n - i);
            f(c.cp);
            i += c.valid ? c.length : 1;
        }
    };
    for (const LeakNeedle& needle : needles_)
        if (needle.match == LeakMatch::Folded)
            codePoints(reinterpret_cast<const uint8_t*>(needle.bytes.data()), needle.bytes.size(),
                       [&](char32_t cp) {
                           if (cp < 0x10000)
                               inNeedles[cp] = true;
                           else
                               astralOpensWindow_ = true;
                       });
    opensWindow_.assign(0x10000, false);
    uint8_t folded[CaseFoldTable::kMaxFold];
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (!fold_.changes(cp)) continue;
        bool all = true;
        codePoints(folded, fold_.fold(cp, folded), [&](char32_t f) {
            if (f >= 0x10000 || !inNeedles[f]) all = false;
        });
        opensWindow_[cp] = all;
    }
}

LeakScan::LeakScan(const LeakSearcher& searcher, size_t limit)
    : s_(searcher), limit_(limit), state_(searcher.automaton_.start()) {}

Utf8Char LeakScan::charAt(uint64_t offset) const {
    Utf8Char c = decodeUtf8(at(offset), end() - offset);
    if (c.length == 0) return {*at(offset), 1, false};
    return c;
}

// The first byte of the character that holds the byte at offset.
uint64_t LeakScan::charStart(uint64_t offset) const {
    if (offset >= end() || !isUtf8Continuation(*at(offset))) return offset;
    for (uint64_t k = 1; k <= 3 && k <= offset - base_; ++k) {
        if (isUtf8Continuation(*at(offset - k))) continue;
        Utf8Char c = charAt(offset - k);
        return c.valid && c.length > k ? offset - k : offset;
    }
    return offset;
}

void LeakScan::feed(std::string_view bytes) {
    // Large inputs in pieces, so the buffer, a window's folded text and the
    // findings waiting for their order stay small.
    while (bytes.size() > kPiece) {
        feed(bytes.substr(0, kPiece));
        bytes.remove_prefix(kPiece);
    }
    if (full() || finished_) return;
    // Keep what a needle ending in the new bytes, a character cut at the end or
    // an open window still needs.
    const uint64_t history = std::max<uint64_t>(s_.longest_, s_.reach_ + 8);
    uint64_t keep = end() > history ? end() - history : 0;
    keep = std::min(keep, detected_);
    if (windowOpen_) keep = std::min(keep, windowFrom_);
    keep = std::max(keep, base_);
    buf_.erase(buf_.begin(), buf_.begin() + ptrdiff_t(keep - base_));
    base_ = keep;

    const size_t old = buf_.size();
    buf_.resize(old + bytes.size());
    if (!bytes.empty()) std::memcpy(buf_.data() + old, bytes.data(), bytes.size());
    // Findings come out of order from here; release() sorts them.
    state_ = s_.automaton_.runSideBySide(
        state_, buf_.data() + old, bytes.size(), warmUp(), old, [&](uint32_t k, size_t i) {
            const LeakNeedle& needle = s_.needles_[k];
            const size_t first = old + i + 1 - needle.bytes.size();
            if (needle.match == LeakMatch::Bytes &&
                std::memcmp(buf_.data() + first, needle.bytes.data(), needle.bytes.size()) != 0)
                return;
            addPending({base_ + first, needle.row, needle.form});
        });
    detectChanges();
    advanceWindow();

    uint64_t frontier = end() + 1 > s_.longest_ ? end() + 1 - s_.longest_ : 0;
    if (s_.anyFolded_) {
        uint64_t reach = s_.reach_ + 3;
        frontier = std::min(frontier, windowOpen_         ? windowFrom_
                                      : detected_ > reach ? detected_ - reach
                                                          : 0);
    }
    release(frontier);
}

void LeakScan::finish() {
    if (full() || finished_) return;
    finished_ = true;
    detectChanges();
    advanceWindow();
    release(UINT64_MAX);
}

// Finds the non-ASCII characters that folding changes; ASCII case is the
// automaton's own.
void LeakScan::detectChanges() {
    if (!s_.anyFolded_) {
        detected_ = end();
        return;
    }
    uint64_t pos = detected_;
    const uint64_t stop = end();
    while (pos < stop) {
        const uint8_t* p = at(pos);
        const size_t left = size_t(stop - pos);
        size_t k = 0;
        for (uint64_t w; k + 8 <= left; k += 8) {
            std::memcpy(&w, p + k, 8);
            if (w & 0x8080808080808080ull) break;
        }
        while (k < left && p[k] < 0x80) ++k;
        pos += k;
        if (pos >= stop) break;
        Utf8Char c = decodeUtf8(at(pos), size_t(stop - pos));
        if (c.length == 0) {
            if (!finished_) break;  // the rest of it comes with the next bytes
            c = {*at(pos), 1, false};
        }
        if (c.valid && s_.opensWindow(c.cp)) addChange(pos, c.length);
        pos += c.length;
    }
    detected_ = pos;
}

size_t LeakScan::foldedLength(const Utf8Char& c) const {
    if (!c.valid || c.cp < 0x80) return 1;
    return s_.fold_.changes(c.cp) ? s_.fold_.foldLength(c.cp) : c.length;
}

// Walks back from offset (a character's start) over whole characters until
// their folds hold the longest case needle: no case match that reaches offset
// begins before. At most reach_ bytes back.
uint64_t LeakScan::foldedBack(uint64_t offset) const {
    uint64_t p = offset;
    size_t folded = 0;
    while (folded < s_.longestFolded_ && p > base_) {
        if (*at(p - 1) < 0x80) {  // the common case, and its own fold's length
            --p;
            ++folded;
            continue;
        }
        const uint64_t c = charStart(p - 1);
        folded += foldedLength(charAt(c));
        p = c;
    }
    return p;
}

// The same forward from offset: no case match that begins before it ends after
// the character start returned. Nothing while the bytes for that are yet to come.
std::optional<uint64_t> LeakScan::foldedForward(uint64_t offset) const {
    uint64_t p = offset;
    size_t folded = 0;
    while (folded < s_.longestFolded_) {
        if (p >= end()) return finished_ ? std::optional<uint64_t>(end()) : std::nullopt;
        if (*at(p) < 0x80) {
            ++p;
            ++folded;
            continue;
        }
        Utf8Char c = decodeUtf8(at(p), size_t(end() - p));
        if (c.length == 0) {
            if (!finished_) return std::nullopt;
            c = {*at(p), 1, false};
        }
        folded += foldedLength(c);
        p += c.length;
    }
    return p;
}

// A changed character at offset: a window from as far back as a case match
// holding it may begin to as far on as one may end.
void LeakScan::addChange(uint64_t offset, size_t length) {
    if (windowOpen_) {
        // Close to the last change: one window, without walking.
        if (offset <= lastChange_ + 2 * s_.longestFolded_) {
            lastChange_ = offset + length;
            return;
        }
        const uint64_t from = foldedBack(offset);
        std::optional<uint64_t> to = foldedForward(lastChange_);
        if (!to || from <= *to) {
            lastChange_ = offset + length;
            return;
        }
        foldedPass(windowFrom_, *to);
    }
    windowOpen_ = true;
    windowFrom_ = foldedBack(offset);
    lastChange_ = offset + length;
}

void LeakScan::advanceWindow() {
    if (!windowOpen_) return;
    std::optional<uint64_t> to = foldedForward(lastChange_);
    if (finished_) {
        foldedPass(windowFrom_, *to);
        windowOpen_ = false;
        return;
    }
    // A later change (at detected_ or after) can only open a window of its own.
    if (to && *to + s_.reach_ < detected_ && lastChange_ + 2 * s_.longestFolded_ < detected_) {
        foldedPass(windowFrom_, *to);
        windowOpen_ = false;
        return;
    }
    // A long window: search what is there, and go on from far enough back for
    // a match across the cut.
    const uint64_t upTo = to && *to < detected_ ? *to : detected_;
    if (upTo > windowFrom_ + 2 * s_.reach_ + kWindowPart) {
        foldedPass(windowFrom_, upTo);
        windowFrom_ = foldedBack(upTo);
    }
}

// Searches the bytes from..to (whole characters) folded, for case needles.
void LeakScan::foldedPass(uint64_t from, uint64_t to) {
    // A character folds to at most three times its bytes (ΐ: 2 bytes, 6 folded).
    const size_t length = size_t(to - from);
    if (foldedRoom_ < 3 * length + CaseFoldTable::kMaxFold) {
        foldedRoom_ = 3 * length + CaseFoldTable::kMaxFold;
        folded_.reset(new uint8_t[foldedRoom_]);
        source_.reset(new uint32_t[foldedRoom_]);
    }
    uint8_t* out = folded_.get();
    uint32_t* source = source_.get();
    const uint8_t* in = at(from);
    size_t w = 0;
    for (size_t r = 0; r < length;) {
        const uint8_t b = in[r];
        if (b < 0x80) {
            out[w] = lowerAscii(b);
            source[w++] = uint32_t(r++);
            continue;
        }
        Utf8Char c = decodeUtf8(in + r, length - r);
        size_t n;
        if (!c.valid) {
            out[w] = b;
            n = 1;
            c.length = 1;
        } else if (s_.fold_.changes(c.cp)) {
            n = s_.fold_.fold(c.cp, out + w);
        } else {
            std::memcpy(out + w, in + r, c.length);
            n = c.length;
        }
        std::fill(source + w, source + w + n, uint32_t(r));
        w += n;
        r += c.length;
    }
    const size_t n = w;
    s_.automaton_.runSideBySide(s_.automaton_.start(), out, n, warmUp(), 0,
                                [&](uint32_t k, size_t i) {
                                    const LeakNeedle& needle = s_.needles_[k];
                                    if (needle.match != LeakMatch::Folded) return;
                                    const size_t first = i + 1 - needle.bytes.size();
                                    if (first > 0 && source[first] == source[first - 1])
                                        return;  // inside a character
                                    if (i + 1 < n && source[i + 1] == source[i]) return;
                                    addPending({from + source[first], needle.row, needle.form});
                                });
}

void LeakScan::addPending(const LeakFinding& finding) {
    pending_.push_back(finding);
    pendingFirst_ = std::min(pendingFirst_, finding.offset);
}

// Moves the findings before `before` into the final list: sorted, one per row
// and offset.
void LeakScan::release(uint64_t before) {
    if (pendingFirst_ >= before) return;
    std::sort(pending_.begin(), pending_.end(), findingBefore);
    size_t moved = 0;
    for (; moved < pending_.size() && pending_[moved].offset < before && !full(); ++moved) {
        const LeakFinding& f = pending_[moved];
        if (!final_.empty() && final_.back().offset == f.offset && final_.back().row == f.row)
            continue;
        final_.push_back(f);
    }
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(moved));
    pendingFirst_ = pending_.empty() ? UINT64_MAX : pending_.front().offset;
}

Result<LeakReport> checkLeaks(const LeakSearcher& searcher, InputFile& file,
                              const LeakCheckOptions& options) {
    LeakScan scan(searcher, options.limit);
    // A small file gets a small buffer (a tree may hold many); one whose size
    // is not known, or has grown, is read in several.
    const FileInfo info = file.info();
    const size_t size = size_t(std::min<uint64_t>(info.size + 1, options.blockSize));
    const size_t blockSize = std::max<size_t>(size, std::min<size_t>(options.blockSize, 4096));
    std::unique_ptr<char[]> block(new char[std::max<size_t>(blockSize, 1)]);
    while (!scan.full()) {
        Result<size_t> n = file.read(block.get(), std::max<size_t>(blockSize, 1));
        if (!n) return n.error();
        if (*n == 0) break;
        scan.feed(std::string_view(block.get(), *n));
    }
    scan.finish();
    return LeakReport{scan.findings(), scan.full()};
}

LeakReport checkLeaks(const LeakSearcher& searcher, std::string_view bytes,
                      const LeakCheckOptions& options) {
    LeakScan scan(searcher, options.limit);
    const size_t block = std::max<size_t>(options.blockSize, 1);
    for (size_t at = 0; at < bytes.size() && !scan.full(); at += block)
        scan.feed(bytes.substr(at, block));
    scan.finish();
    return LeakReport{scan.findings(), scan.full()};
}

}  // namespace qm
