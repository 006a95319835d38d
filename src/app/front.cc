/*
 * Builds the texts and the status that both programs share. usage puts a program's own forms in
 * front of a common block of options, file places and exit statuses, and that block takes in the
 * shard options only for the terminal program. The statuses listed in the text are plain words,
 * not derived from code, so they must be changed together with the returns in main and with
 * stoppedExitStatus.
 */
#include "app/front.h"

#include "platform/stop_signal.h"

namespace qm {

// Follows the shell's convention for a process ended by a signal: SIGHUP (1) gives 129, SIGINT (2)
// 130 and SIGTERM (15) 143. With no signal the result is 0.
int stoppedExitStatus() {
    // Read once into a local, so the test and the sum use the same number even if a signal arrives
    // between them.
    const int sig = stopSignalNumber();
    return sig != 0 ? 128 + sig : 0;
}

namespace {

// The options and the exit statuses; the shards are the terminal's.
std::string sharedUsage(Program program) {
    // Each line carries its own line end, so the empty text for the desktop program leaves no gap
    // in the option list.
    const std::string shards =
        program == Program::Terminal
            ? "  --shard I/N    make part I of N of the files (by a hash of their paths), so\n"
              "                 that N runs, on any machines, make the whole target together\n"
              "  --shard auto   the part from a Slurm array job (SLURM_ARRAY_TASK_ID) or a\n"
              "                 Kubernetes Indexed Job (JOB_COMPLETION_INDEX, QUILLMASK_SHARDS)\n"
            : "";
    // Adjacent literals are joined by the compiler, and the + on each side of shards makes the
    // result a std::string. A new option line belongs above shards and needs its own \n, with the
    // description starting in the same column as the others.
    return "  -if FILE       the settings file (looked for in the data folder first);\n"
           "                 relative paths in it are taken from its own folder\n"
           "  -dy MS         wait MS milliseconds before the run\n"
           "  --jobs N       worker threads (default: the machine's cores)\n"
           "  --report FILE  write a run report (JSON Lines: every file, every row, the\n"
           "                 summary; no listed text and no file content)\n"
           "  --dry-run      the same run with nothing written anywhere but the report\n"
           "  --verify       after the run, search the target for every listed text\n"
           "                 (exact, other case, UTF-16, Windows-1252, NFD) and missing files\n"
           "  --verify-only  make no run: check the target as it stands\n"
           "  --rename-paths apply the list to the names of the target's folders and\n"
           "                 files too (never in place; two names made one: the second fails)\n" +
           shards +
           "\n"
           "Files: Init.dat and temp.dat in the data folder, Quillmask.log in the log\n"
           "folder. Both are $QUILLMASK_DATA when that is set; for an installed program\n"
           "$XDG_CONFIG_HOME/Quillmask (~/.config/Quillmask) and $XDG_STATE_HOME/Quillmask\n"
           "(~/.local/state/Quillmask); otherwise the program's own folder.\n"
           "\n"
           "Exit status: 0 done; 1 done, but some files failed; 2 bad command line, a\n"
           "settings or list file missing, not readable or holding no rows, or a report\n"
           "that can't be written; 3 source or target missing or not creatable; 4 ended\n"
           "by a fatal condition (full disk); 5 done, but the leak check found listed\n"
           "texts or missing files; 129/130/143 stopped by SIGHUP/SIGINT/SIGTERM (as\n"
           "Exit: no partial or temporary file is left).\n";
}

}  // namespace

// Both texts end with a line end, so callers print them without adding one.
std::string usage(Program program) {
    if (program == Program::Terminal) {
        // This head must end with an empty line, because sharedUsage starts straight with its
        // first option.
        return "Usage: quillmask-cli -if SETTINGS_FILE [-dy DELAY_MS] [--jobs N] [--report FILE]\n"
               "                    [--dry-run | --verify | --verify-only] [--rename-paths]\n"
               "                    [--shard I/N|auto]\n"
               "       quillmask-cli            (runs the Init.dat of the data folder)\n"
               "       quillmask-cli --merge-reports OUT REPORT...\n"
               "                                (joins the reports of a run's shards into OUT)\n"
               "       quillmask-cli --help | --version\n"
               "\n"
               "Makes the run that the settings file describes, unattended, and ends:\n"
               "marked extensions are transformed with the replacement list, other files\n"
               "copied unchanged into the target.\n"
               "\n" +
               sharedUsage(program);
    }
    // Reached for any value other than Terminal. The shard and merge forms are left out here, in
    // step with the empty shards text in sharedUsage.
    return "Usage: quillmask                          (the main window)\n"
           "       quillmask -if SETTINGS_FILE [-dy DELAY_MS] [--jobs N] [--report FILE]\n"
           "                 [--dry-run | --verify | --verify-only]\n"
           "       quillmask --help | --version\n"
           "\n"
           "With -if the program makes the run the settings file describes, with its\n"
           "window shown and without asking anything, and ends. quillmask-cli makes the\n"
           "same run without a display. Without a display ($DISPLAY, $WAYLAND_DISPLAY,\n"
           "$QT_QPA_PLATFORM or -platform) a run with -if uses Qt's offscreen platform;\n"
           "without -if the program ends with status 2.\n"
           "\n" +
           sharedUsage(program);
}

}  // namespace qm
