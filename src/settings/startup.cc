/*
 * Fills session fields from the environment and drives the unattended run. That run goes through
 * the same click handlers as the buttons: an optional wait, OK, Go, then Exit. Beeindigd is the
 * shared stop flag; it is looked at between the steps because the wait or the run may set it.
 */
#include "settings/startup.h"

#include <charconv>
#include <thread>

#include "platform/clock.h"
#include "run/session.h"
#include "settings/settings_file.h"

namespace qm {

void Read_LocalAppData(Session& s, const Environment& env) {
    static constexpr std::string_view kPrefix = "LOCALAPPDATA=";
    for (const auto& entry : env) {
        // The first match wins, and without one gLocalAppData keeps its value.
        if (entry.compare(0, kPrefix.size(), kPrefix) == 0) {
            s.gLocalAppData = entry.substr(kPrefix.size());
            return;
        }
    }
}

void Read_CommonFilesLocation(Session& s, const Environment& env) {
    static constexpr std::string_view kPrefix = "CommonProgramFiles(x86)=";
    std::string value;
    for (const auto& entry : env)
        if (entry.compare(0, kPrefix.size(), kPrefix) == 0) value = entry.substr(kPrefix.size());
    s.gCommonFilesLocation.clear();
    // Only the part up to and including the second backslash is kept: "C:\Program Files
    // (x86)\Common Files" gives "C:\Program Files (x86)\". With fewer than two the field stays
    // empty.
    const size_t first = value.find('\\');
    if (first == std::string::npos) return;
    const size_t second = value.find('\\', first + 1);
    if (second == std::string::npos) return;
    s.gCommonFilesLocation = value.substr(0, second + 1);
}

int workerThreadsFor(const Environment& env, int requested) {
    if (requested > 0) return requested;
    if (auto value = lookup(env, "QUILLMASK_JOBS")) {
        int n = 0;
        auto [p, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
        if (ec == std::errc() && p == value->data() + value->size() && n >= 1 && n <= 1024)
            return n;
    }
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void Wait_StartDelay(Session& s, int delay) {
    s.view().setLabel(Label::TotalFiles, "Momentje...");
    const int64_t start = s.clock().steadyNanos();
    // Widened first: 3000 ms is 3,000,000,000 ns, more than a 32-bit int holds.
    const int64_t span = int64_t(delay) * 1'000'000;
    for (;;) {
        const int64_t left = span - (s.clock().steadyNanos() - start);
        if (left <= 0) break;
        // The 1 added keeps a rest below a millisecond from becoming a wait of 0; the cap of 50
        // has Beeindigd looked at regularly.
        s.view().yieldFor(int(std::min<int64_t>(left / 1'000'000 + 1, 50)));
        if (s.Beeindigd) return;  // Exit (or a stop signal) ends the wait too
    }
    s.view().setLabel(Label::TotalFiles, "Bezig met scannen...");
}

void cmdAnonymize_Click(Session& s) {
    armRun(s);
    (void)WriteInitFile(s);
}

void cmdExit_Click(Session& s) {
    s.Beeindigd = true;
    s.view().closeWindows();
}

RunOutcome runUnattended(Session& s) {
    if (s.StartDelay > 0) Wait_StartDelay(s, s.StartDelay);
    RunOutcome outcome = RunOutcome::Ended;
    // An Exit during the delay skips the run, and the outcome stays Ended.
    if (!s.Beeindigd) {
        cmdAnonymize_Click(s);
        outcome = cmdGo_Click(s);
    }
    if (!s.Beeindigd) cmdExit_Click(s);
    return outcome;
}

}  // namespace qm
