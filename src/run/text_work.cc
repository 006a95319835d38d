#include "run/text_work.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/leak_fold.h"
#include "formats/text_encodings.h"
#include "run/file_work.h"
#include "run/whole_file.h"

namespace qm {
namespace {

// A UTF-16 text is read whole; a larger one is scanned as bytes.
constexpr uint64_t kLargestUtf16 = uint64_t(256) << 20;
constexpr size_t kBlock = size_t(1) << 20;

}  // namespace

std::optional<ScanResult> transformIfUtf16(const Engine& engine, const FileWork& w, InputFile& in,
                                           std::string_view head, OutputFile& out,
                                           ScanMonitor& monitor) {
    const TextEncoding encoding = encodingByMark(head);
    if (encoding == TextEncoding::Utf8 || w.read.size > kLargestUtf16) return std::nullopt;
    const bool bigEndian = encoding == TextEncoding::Utf16be;
    auto read = readWhole(in, w.read.size);
    if (!read) return scanFailed(ScanStatus::ReadFailed, read.error());
    const std::string& bytes = *read;
    const auto text = utf16ToUtf8(std::string_view(bytes).substr(2), bigEndian);
    if (!text) return std::nullopt;  // no UTF-16 to write back: its bytes, as always
    ScanResult r;
    const std::string transformed = engine.transform(*text, &r.hits, &r.rowHits);
    auto back = utf8ToUtf16(transformed, bigEndian);
    if (!back) return std::nullopt;  // a right text that is no UTF-8: its bytes, as always
    const std::string output = bytes.substr(0, 2) + *back;
    r.bytesRead = w.read.size;
    return writeWhole(out, output, monitor, std::move(r));
}

Result<bool> holdsValidUtf8(InputFile& in, uint64_t size) {
    // Read in blocks that end on whole characters: a sequence cut by a block's
    // end is carried into the next. A file that begins or ends in the middle
    // of a character (a piece cut out of a longer text) is UTF-8 all the same.
    // The block is read behind the bytes carried over, so that nothing is copied.
    const size_t room = size_t(std::min<uint64_t>(size, kBlock)) + 3;
    const auto buf = std::make_unique_for_overwrite<char[]>(room);
    size_t carried = 0;
    for (uint64_t at = 0; at < size;) {
        const size_t want = size_t(std::min<uint64_t>(size - at, kBlock));
        auto n = in.readAt(at, buf.get() + carried, want);
        if (!n) return n.error();
        if (*n == 0) return changedError();
        const bool first = at == 0;
        at += *n;
        std::string_view piece(buf.get(), carried + *n);
        if (first) {
            size_t lead = 0;  // continuation bytes of a character cut at the start
            while (lead < 3 && lead < piece.size() && (uint8_t(piece[lead]) & 0xC0) == 0x80) ++lead;
            piece.remove_prefix(lead);
        }
        // Keep up to three bytes of an unfinished sequence for the next block;
        // at the end of the file they are the cut character.
        size_t keep = 0;
        for (size_t back = 1; back <= std::min<size_t>(3, piece.size()); ++back) {
            const auto c = uint8_t(piece[piece.size() - back]);
            if ((c & 0xC0) != 0x80) {
                const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (need > back) keep = back;
                break;
            }
        }
        if (!isValidUtf8(piece.substr(0, piece.size() - keep))) return false;
        carried = at >= size ? 0 : keep;
        if (carried > 0) std::memmove(buf.get(), piece.data() + piece.size() - keep, keep);
    }
    return true;
}

}  // namespace qm
