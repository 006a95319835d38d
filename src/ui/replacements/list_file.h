#pragma once
// The replacement list file: one row a line, left text, separator, right text,
// each line ending CR LF, in the ANSI code page (UTF-8 on POSIX). No header, no
// quoting. The separator is gSeparator ("|" when it is empty); the same one must
// be in force for reading as for writing.
//
// Written: every row but the last as "left|right" unless both texts are empty;
// the last row always, as "left|right||". Read, line by line (CR LF, LF or a
// lone CR ending a line):
//   - no separator (an empty line too): skipped, and a line that is not
//     empty is told in EditorState::lineWarnings by its number;
//   - exactly three separators: the end of the list; the empty row appended
//     after the previous line is removed again;
//   - two separators in a row anywhere: the final row; its right text loses
//     twice the separator's length in characters at its end (unless it is
//     shorter) and the lines after it are not read;
//   - any other line: an ordinary row, with an empty row appended after it.
// The left text is what stands before the first separator, the right text the
// rest. A UTF-8 byte-order mark before the first line is no part of it.
// So a left text holding the separator does not survive, and a row whose
// line holds two separators in a row ends the list. The texts are bytes: what a
// line holds, valid UTF-8 or not, is what the row holds, and saving writes it
// back unchanged. A line may be at most kMaxLineBytes (64 KB) long, its line
// end not counted.
#include <string>

#include "platform/result.h"

namespace qm {

struct Session;

// The separator in force for the list file.
std::string listSeparator(const Session& s);

// Writes s.editor.rows to path, replacing a file of that name whole: a failed save
// leaves the old file as it was and no half-written list. A row whose line
// would be longer than kMaxLineBytes is refused before anything is written:
// the error says `row <n> is longer than 65536 bytes: "<its first bytes>"...`
// (n from 1, the top row; see lineTooLong).
Status SaveReplacementList(Session& s, const std::string& path);

// Reads path into s.editor.rows. A file that can't be read, or that holds a line
// longer than kMaxLineBytes before its list ends, changes nothing and its error
// is returned (`line <n> is longer than ...`, see lineTooLong); no more than
// about kMaxLineBytes of such a line is read. Otherwise the rows start again
// from one empty row, are filled as the file says, and SubstitutieFile becomes
// path. The editor (when there is one) is shown at the first filled row, told
// of every appended row and redrawn at the end. The reader yields now and then
// (not per row) and stops reading when Exit was pressed meanwhile, keeping the
// rows read so far.
Status ImportReplacementList(Session& s, const std::string& path);

}  // namespace qm
