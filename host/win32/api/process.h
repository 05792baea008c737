// The process and the others, as the host's temporary files need to know
// them, and memory as the platform asks for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win32 {

uint32_t ProcessId();
// When the process started, in the system's 100 ns units: with its id, it
// names one process for good.
uint64_t ProcessStart(uint32_t id);
// True unless the process `id` that started at `start` is gone for sure.
bool ProcessMayRun(uint32_t id, uint64_t start);

// True when `bytes` of memory can be committed now (and are given back).
bool CanCommitMemory(size_t bytes);

// Ends the blocking call (a read of a pipe) that the thread behind
// `thread` (a handle of it) is in, if any.
void CancelBlockingCall(void* thread);

}  // namespace win32
