// Whether the process is short of memory or threads, asked after a failure
// that may have been a failed allocation or thread told as something else.
#pragma once

namespace platform {

// Whether the process could take 64 MiB more now, as much as a thread's
// first allocations reserve: not under a limit on its address space (or
// on committed memory) that leaves less.
bool MemoryToSpare();

// Whether threads are to be had: none has failed to start in this process
// (host/posix/thread_starts.h), and one can start now. Libraries that fail
// to start one (x264) say only that they failed, and one that starts after
// the failure tells nothing of it.
bool ThreadToSpare();

}  // namespace platform
