// Whether the process is short of memory, asked after a failure that may
// have been a failed allocation told as something else.
#pragma once

namespace platform {

// Whether the process could take 64 MiB more now, as much as a thread's
// first allocations reserve: not under a limit on its address space (or
// on committed memory) that leaves less.
bool MemoryToSpare();

}  // namespace platform
