#pragma once
// The program's own text files (Init.dat, replacement lists) read one line at a
// time, in pieces of bounded size: a line longer than the limit is refused
// after about the limit of it was read, so a file of one endless line costs
// no more memory than a good one.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qm {

class Disk;
class InputFile;

// The longest line these files may hold, its line end not counted.
inline constexpr size_t kMaxLineBytes = 64 * 1024;
// How much of a refused line its message quotes, at most.
inline constexpr size_t kQuotedLineBytes = 200;

// The error of a line longer than kMaxLineBytes, `what` being
//   <noun> <number> is longer than 65536 bytes: "<its first bytes>"...
// quoting at most its first kQuotedLineBytes bytes (never half a character).
// Its kind is Other and its code EFBIG, so callers can tell it from a failed read.
IoError lineTooLong(std::string_view noun, size_t number, std::string_view start);
bool isLineTooLong(const IoError& e);

class LineReader {
  public:
    // Opens path for reading; the error when it can't be opened.
    static Result<LineReader> open(Disk& disk, const std::string& path);

    // The next line, without its end, into line: true; false at the end of
    // the file. CR LF, LF and a lone CR each end a line; text after the last
    // line end, if any, is one more line (an empty file has no lines). A read
    // that fails, and a line longer than kMaxLineBytes ("line <n> is longer
    // ..."), give an error, and after one there are no more lines.
    Result<bool> next(std::string& line);

    // The number of lines given so far.
    size_t lineNumber() const { return lineNumber_; }

    LineReader(LineReader&&) noexcept;
    LineReader& operator=(LineReader&&) noexcept;
    ~LineReader();

  private:
    explicit LineReader(std::unique_ptr<InputFile> in);
    bool fill();  // false at the end of the file or on an error (error_ set)

    std::unique_ptr<InputFile> in_;
    std::string piece_;  // read, not yet given out: at most one piece
    size_t at_ = 0;      // where in piece_ the next line begins
    size_t lineNumber_ = 0;
    bool afterCr_ = false;  // the last line ended with CR: an LF next belongs to it
    bool ended_ = false;
    std::unique_ptr<IoError> error_;
};

}  // namespace qm
