#pragma once
// The leak check's search: every needle of a list at once over a file's bytes,
// in one pass, streamed in blocks of any size.
//
// How it finds each form: one automaton (leak_automaton.h) holds every needle
// with ASCII case merged and runs over the file's own bytes. A hit of an exact,
// NFD, Windows-1252 or UTF-16 needle is kept when the bytes are exactly the
// needle's; a hit of a case needle (a folded row) is kept as it is, since bytes
// that equal a folded text but for ASCII case fold to that text. What that pass
// can't see is a case match that holds a non-ASCII character which folding
// changes (`Ë`, `ẞ`, the Kelvin sign): around each such character (only one
// whose fold is made of code points some case needle holds) the file's text is
// folded, an offset map leading back to its bytes, and the same automaton runs
// over that, keeping case needles that start and end on whole characters.
// Text without such characters costs one automaton step per byte.
//
// A case match is one on whole characters of the folded text: "Straße" is in
// "STRASSE", "sse" in "ße", but "se" is not in "ße" (it would begin inside the
// ß). A finding's offset is that of the first byte of its first character.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/leak_automaton.h"
#include "formats/leak_fold.h"
#include "formats/leak_forms.h"
#include "platform/disk.h"
#include "platform/result.h"

namespace qm {

struct LeakFinding {
    uint64_t offset = 0;  // of the occurrence's first byte in the file
    uint32_t row = 0;     // 1-based
    LeakForm form = LeakForm::Exact;
    bool operator==(const LeakFinding&) const = default;
};

// The compiled needles. Built once for a list; immutable, shared by threads.
class LeakSearcher {
  public:
    explicit LeakSearcher(std::vector<LeakNeedle> needles);

    const std::vector<LeakNeedle>& needles() const { return needles_; }

  private:
    friend class LeakScan;
    std::vector<LeakNeedle> needles_;
    LeakAutomaton automaton_;
    CaseFoldTable fold_;
    size_t longest_ = 0;        // bytes of the longest needle
    size_t longestFolded_ = 0;  // bytes of the longest case needle
    // Bytes of the file a case match around a changed character may reach on
    // either side (its characters fold to a byte or more, and have up to four),
    // plus slack.
    size_t reach_ = 0;
    bool anyFolded_ = false;
    // Whether a changed character needs its window: a case match holds the
    // whole of its fold, so every code point of that must be in some case
    // needle. By BMP character; any astral one when a needle has one.
    std::vector<bool> opensWindow_;
    bool astralOpensWindow_ = false;
    bool opensWindow(char32_t cp) const {
        return cp < 0x10000 ? opensWindow_[cp] : astralOpensWindow_;
    }
};

// One file's scan, on one thread: feed its bytes in order, then finish. The
// findings are in offset order, then by row; at most one per row and offset,
// of the most exact form.
class LeakScan {
  public:
    static constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

    // After `limit` findings the scan stops looking (full()).
    explicit LeakScan(const LeakSearcher& searcher, size_t limit = kNoLimit);

    // The next bytes of the file; a needle may run across blocks.
    void feed(std::string_view bytes);
    // The end of the file.
    void finish();

    // The findings that are final so far; all of them after finish().
    const std::vector<LeakFinding>& findings() const { return final_; }
    bool full() const { return final_.size() >= limit_; }

  private:
    uint64_t end() const { return base_ + buf_.size(); }
    size_t warmUp() const { return s_.longest_ > 0 ? s_.longest_ - 1 : 0; }
    const uint8_t* at(uint64_t offset) const { return buf_.data() + (offset - base_); }
    Utf8Char charAt(uint64_t offset) const;
    uint64_t charStart(uint64_t offset) const;
    void detectChanges();
    size_t foldedLength(const Utf8Char& c) const;
    uint64_t foldedBack(uint64_t offset) const;
    std::optional<uint64_t> foldedForward(uint64_t offset) const;
    void addChange(uint64_t offset, size_t length);
    void advanceWindow();
    void foldedPass(uint64_t from, uint64_t to);
    void addPending(const LeakFinding& finding);
    void release(uint64_t before);

    const LeakSearcher& s_;
    size_t limit_;
    std::vector<uint8_t> buf_;  // the file's bytes from base_ on
    uint64_t base_ = 0;
    LeakAutomaton::State state_;
    uint64_t detected_ = 0;  // characters before this were checked for changes
    bool windowOpen_ = false;
    uint64_t windowFrom_ = 0;  // from here the text is still to be searched folded
    uint64_t lastChange_ = 0;  // the end of the window's last changed character
    bool finished_ = false;
    std::vector<LeakFinding> pending_, final_;
    uint64_t pendingFirst_ = UINT64_MAX;  // the lowest offset in pending_
    // A window's folded text, and per folded byte its character's offset in the
    // window: written in place, never cleared first.
    std::unique_ptr<uint8_t[]> folded_;
    std::unique_ptr<uint32_t[]> source_;
    size_t foldedRoom_ = 0;
};

struct LeakCheckOptions {
    size_t blockSize = size_t(256) << 10;
    // Findings kept of one file: a row of one common letter would otherwise
    // give one for nearly every byte of it.
    size_t limit = 100000;
};

struct LeakReport {
    std::vector<LeakFinding> findings;
    bool truncated = false;  // the limit was reached and the rest not looked at
};

// Reads the file from where it stands to its end.
Result<LeakReport> checkLeaks(const LeakSearcher& searcher, InputFile& file,
                              const LeakCheckOptions& options = {});
LeakReport checkLeaks(const LeakSearcher& searcher, std::string_view bytes,
                      const LeakCheckOptions& options = {});

}  // namespace qm
