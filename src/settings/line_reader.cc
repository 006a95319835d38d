/*
 * Hands out a file's text line by line, with CR, LF or CR LF as the line end. next() copies from
 * the current piece into the caller's string and calls fill() when the piece is used up, so a line
 * may span several pieces. The end and the first error are both kept, and later calls return them
 * again without reading.
 */
#include "settings/line_reader.h"

#include <errno.h>

#include "platform/codepage.h"
#include "platform/disk.h"

namespace qm {

namespace {

// Bytes asked of the file at a time.
constexpr size_t kPieceBytes = 64 * 1024;

// The first bytes of text, at most max of them, not cutting a character.
std::string_view startOf(std::string_view text, size_t max) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t n = characterLength(text, end);
        // A character that would cross max is left out whole, so the result can be shorter than
        // max.
        if (end + n > max) break;
        end += n;
    }
    return text.substr(0, end);
}

}  // namespace

IoError lineTooLong(std::string_view noun, size_t number, std::string_view start) {
    std::string what(noun);
    what += ' ' + std::to_string(number) + " is longer than " + std::to_string(kMaxLineBytes) +
            " bytes: \"";
    what += startOf(start, kQuotedLineBytes);
    what += "\"...";
    return IoError{IoError::Kind::Other, EFBIG, std::move(what)};
}

// Kind and code are the only mark: another error of kind Other with EFBIG would be taken for this
// one.
bool isLineTooLong(const IoError& e) {
    return e.kind == IoError::Kind::Other && e.code == EFBIG;
}

Result<LineReader> LineReader::open(Disk& disk, const std::string& path) {
    auto in = disk.openRead(path);
    if (!in) return in.error();
    return LineReader(std::move(in.value()));
}

LineReader::LineReader(std::unique_ptr<InputFile> in) : in_(std::move(in)) {}
LineReader::LineReader(LineReader&&) noexcept = default;
LineReader& LineReader::operator=(LineReader&&) noexcept = default;
LineReader::~LineReader() = default;

// False means the end of the file or a failure; the caller tells them apart by error_.
bool LineReader::fill() {
    piece_.resize(kPieceBytes);
    at_ = 0;
    Result<size_t> n = in_->read(piece_.data(), piece_.size());
    if (!n) {
        piece_.clear();
        error_ = std::make_unique<IoError>(n.error());
        return false;
    }
    piece_.resize(*n);
    return *n > 0;
}

Result<bool> LineReader::next(std::string& line) {
    line.clear();
    if (error_) return *error_;
    if (ended_) return false;
    for (;;) {
        if (at_ == piece_.size() && !fill()) {
            if (error_) return *error_;
            ended_ = true;
            // "a\n" is one line, while "a\nb" is two, the last without a line end.
            if (line.empty()) return false;  // nothing after the last line end
            ++lineNumber_;
            return true;
        }
        // The flag outlasts the call and the piece, because a CR can be a piece's last byte and
        // its LF the next one's first. Without it, that LF would give an extra empty line.
        if (afterCr_) {
            afterCr_ = false;
            if (piece_[at_] == '\n') {
                ++at_;
                continue;
            }
        }
        const size_t end = piece_.find_first_of("\r\n", at_);
        const size_t take = (end == std::string::npos ? piece_.size() : end) - at_;
        // Checked before copying, so an overlong line adds only enough bytes for the quote in the
        // error.
        if (line.size() + take > kMaxLineBytes) {
            line.append(piece_, at_, std::min(take, kQuotedLineBytes));
            error_ = std::make_unique<IoError>(lineTooLong("line", lineNumber_ + 1, line));
            line.clear();
            piece_.clear();
            at_ = 0;
            return *error_;
        }
        line.append(piece_, at_, take);
        at_ += take;
        if (end == std::string::npos) continue;
        afterCr_ = piece_[at_] == '\r';
        ++at_;
        ++lineNumber_;
        return true;
    }
}

}  // namespace qm
