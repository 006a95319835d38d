/*
 * Turns report lines into a file that appears under its name only when complete. open splits the
 * path and makes the unnamed file; add gathers lines in buffer_, flush passes them to write, and
 * finish adds the summary, flushes and places the file. Each step looks at failure_ or passes on
 * the error of the step before, so a failed block never leads to a placed file.
 */
#include "run/report_writer.h"

#include <errno.h>

#include "platform/codepage.h"
#include "platform/path_style.h"

namespace qm {
namespace {

// Lines are written in blocks of about this size.
constexpr size_t kBlock = 64 * 1024;

}  // namespace

Result<ReportWriter> ReportWriter::open(Disk& disk, const std::string& path) {
    if (path.empty()) return ioErrorFromErrno(ENOENT);
    const size_t cut = path.find_last_of(kHostPaths.separator);
    std::string folder, name;
    if (cut == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        // With '/' as separator, "/r.jsonl" is cut at 0 and keeps "/" as its folder, where an
        // empty string would be left otherwise; "out/r.jsonl" gives "out" and "r.jsonl".
        folder = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
        name = path.substr(cut + 1);
    }
    if (name.empty() || name == "." || name == "..") return ioErrorFromErrno(EISDIR);
    auto opened = disk.openFolder(folder);
    if (!opened) return opened.error();
    auto made = (*opened)->createFile(0644);
    if (!made) return made.error();
    ReportWriter w;
    w.path_ = path;
    w.name_ = std::move(name);
    w.folder_ = std::move(*opened);
    w.file_ = std::move(*made);
    w.buffer_.reserve(kBlock);
    return w;
}

ReportWriter::ReportWriter(ReportWriter&&) noexcept = default;
ReportWriter& ReportWriter::operator=(ReportWriter&&) noexcept = default;
// The unplaced file is dropped, which leaves nothing on the disk.
ReportWriter::~ReportWriter() = default;

Status ReportWriter::write(std::string_view bytes) {
    if (!failure_) return failure_;
    if (!file_) return ioErrorFromErrno(EBADF);  // finished
    if (Status st = file_->write(bytes.data(), bytes.size()); !st) {
        failure_ = st;
        file_.reset();
        return st;
    }
    return {};
}

Status ReportWriter::flush() {
    if (buffer_.empty()) return failure_;
    Status st = write(buffer_);
    buffer_.clear();
    return st;
}

Status ReportWriter::add(std::string_view line) {
    // A failed write leaves file_ null too, so failure_ is tested first; otherwise the first error
    // would turn into EBADF.
    if (!failure_) return failure_;
    if (!file_) return ioErrorFromErrno(EBADF);
    buffer_.append(line);
    buffer_ += '\n';
    if (buffer_.size() >= kBlock) return flush();
    return {};
}

Status ReportWriter::finish(const SummaryRecord& summary) {
    if (Status st = add(summaryLine(summary)); !st) return st;
    if (Status st = flush(); !st) return st;
    // Taking file_ out before placing ends the writer either way: later calls get EBADF after
    // success and the placing error after a failure.
    std::unique_ptr<NewFile> file = std::move(file_);
    Status placed = file->place(name_);
    if (!placed) failure_ = placed;
    return placed;
}

std::string reportFailureText(const std::string& path, const IoError& error) {
    std::string text = "cannot write the report " + displayText(path);
    if (!error.what.empty()) text += ": " + error.what;
    return text;
}

}  // namespace qm
