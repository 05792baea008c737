// The system's thread pool (CreateThreadpoolWork and the calls around it),
// with plain types.
#pragma once

namespace win32 {

// A work object that runs `run(context)` once per submission; null with the
// system's error when none could be made.
void* NewPoolWork(void (*run)(void* context), void (*release)(void* context), void* context);
void SubmitPoolWork(void* work);
void WaitForPoolWork(void* work, bool cancelPending);
// Gives the work up without waiting for its calls (one may never end):
// they run, and after the last `release(context)` runs, on its thread or
// here.
void ClosePoolWork(void* work);

// The processors this process may run on (at least 1).
int ProcessorsOfProcess();

}  // namespace win32
