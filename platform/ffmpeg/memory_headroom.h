// Whether the process is short of memory or threads, asked after a failure
// that may have been a failed allocation or thread told as something else.
#pragma once

namespace platform {

// Whether the process could take 64 MiB more now, as much as a thread's
// first allocations reserve: not under a limit on its address space (or
// on committed memory) that leaves less.
bool MemoryToSpare();

// Whether a thread can start now: libraries that fail to start one (x264)
// say only that they failed.
bool ThreadToSpare();

}  // namespace platform
