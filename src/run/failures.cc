#include "run/failures.h"

#include "platform/result.h"
#include "run/file_work.h"
#include "run/run.h"
#include "run/run_log.h"

namespace qm {

void recordFailure(Run& s, const std::string& path, const std::string& cause) {
    if (s.N_Failures < INT32_MAX) ++s.N_Failures;
    if (s.failures.size() < kFailuresKept) s.failures.push_back({path, cause});
    gLog(s, "ERROR " + path + ": " + cause);
}

std::string describe(const std::string& action, const IoError& error) {
    return error.what.empty() ? action : action + ": " + error.what;
}

std::string failureReport(const Run& s) {
    if (s.N_Failures == 0) return {};
    std::string text =
        std::to_string(s.N_Failures) +
        (s.N_Failures == 1 ? " file could not be handled:" : " files could not be handled:");
    for (const auto& f : s.failures) text += "\r\n" + f.path + ": " + f.cause;
    if (size_t(s.N_Failures) > s.failures.size())
        text +=
            "\r\n... and " + std::to_string(s.N_Failures - int32_t(s.failures.size())) + " more";
    return text;
}

}  // namespace qm

namespace qm {

void noteOtherNames(Run& s, const std::string& path, uint64_t others) {
    const std::string text = std::to_string(others) +
                             (others == 1 ? " other name still holds" : " other names still hold") +
                             " the original bytes";
    if (s.N_Notes < INT32_MAX) ++s.N_Notes;
    if (s.notes.size() < kFailuresKept) s.notes.push_back({path, text});
    gLog(s, "LINKS " + path + ": " + text);
}

std::string notesReport(const Run& s) {
    if (s.N_Notes == 0) return {};
    std::string text = std::to_string(s.N_Notes) + (s.N_Notes == 1 ? " file has" : " files have") +
                       " other names (hard links) that were not transformed:";
    for (const auto& f : s.notes) text += "\r\n" + f.path + ": " + f.cause;
    if (size_t(s.N_Notes) > s.notes.size())
        text += "\r\n... and " + std::to_string(s.N_Notes - int32_t(s.notes.size())) + " more";
    return text;
}

}  // namespace qm

namespace qm {

Status placeAndNote(Run& s, FileWork& w, const std::string& path, const std::string& target) {
    // A work that placed its output itself says how that went.
    const Status placed = w.placed ? *w.placed : placeWork(w);
    if (!placed) {
        const bool sourceChanged = placed.error().kind == IoError::Kind::Changed;
        recordFailure(s, sourceChanged ? path : target, placed.error().what);
        return placed;
    }
    s.N_Files_Made.increment();
    if (w.read.links > 1) noteOtherNames(s, path, w.read.links - 1);
    return placed;
}

}  // namespace qm
