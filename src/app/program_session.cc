/*
 * Builds a session over the real disk, clock and program folders, then adjusts it to the command
 * line's jobs and proofs.
 */
#include "app/program_session.h"

#include "platform/data_folder.h"
#include "settings/worker_threads.h"

namespace qm {

namespace {

SessionServices servicesFor(Disk& disk, Clock& clock, MainView& view, const Environment& env) {
    SessionServices io;
    io.disk = &disk;
    io.clock = &clock;
    io.view = &view;
    ProgramFolders folders = resolveProgramFolders(executableFolder(), env);
    io.dataFolder = std::move(folders.data);
    io.logFolder = std::move(folders.log);
    return io;
}

}  // namespace

ProgramSession::ProgramSession(MainView& view, const Environment& env, int jobs,
                               ProofOptions proofs)
    : s(servicesFor(disk, clock, view, env)) {
    s.workerThreads = workerThreadsFor(env, jobs);
    s.io.reportDisk = &disk;
    // Follows the reportDisk line, so a dry run still has the real disk for its report; dryRun is
    // read before proofs is moved away.
    if (proofs.dryRun) s.io.disk = &dryDisk;
    s.startUp.proofs = std::move(proofs);
}

}  // namespace qm
