#pragma once
// How the process keeps memory it has freed. A run frees and takes again
// buffers of up to a few megabytes for every file; given back to the system
// each time, every page is faulted in and zeroed again, which cost a third
// of a run's time in the kernel on a tree of text files. Called once at
// start-up, before any thread starts.
namespace qm {

void keepFreedMemoryForReuse();

}  // namespace qm
