// The thread pool on Windows: the system's own.
#include "host/thread_pool.h"

#include "host/host_error.h"
#include "host/win32/api/pool_work.h"

// Carries the thread pool calls over to win32's pool functions through one heap record per work
// object, which the pool gets as the argument for both Run and Release.
struct _TP_WORK {
  PTP_WORK_CALLBACK callback;
  PVOID context;
  void* system = nullptr;

  static void Run(void* self) {
    auto* work = static_cast<_TP_WORK*>(self);
    // The instance argument is null, so a callback can't use it.
    work->callback(nullptr, work->context, work);
  }
  static void Release(void* self) { delete static_cast<_TP_WORK*>(self); }
};

PTP_WORK CreateThreadpoolWork(PTP_WORK_CALLBACK pfnwk, PVOID pv, PTP_CALLBACK_ENVIRON pcbe) {
  // A callback environment is refused, not ignored.
  if (pfnwk == nullptr || pcbe != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* work = new _TP_WORK{pfnwk, pv};
  work->system = win32::NewPoolWork(_TP_WORK::Run, _TP_WORK::Release, work);
  if (work->system == nullptr) {
    // No pool work exists to call Release, so the record is deleted here.
    delete work;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return work;
}

void SubmitThreadpoolWork(PTP_WORK pwk) { win32::SubmitPoolWork(pwk->system); }

void WaitForThreadpoolWorkCallbacks(PTP_WORK pwk, BOOL fCancelPendingCallbacks) {
  // Any nonzero BOOL cancels, 2 as well as TRUE.
  win32::WaitForPoolWork(pwk->system, fCancelPendingCallbacks != FALSE);
}

// Returns at once: the last call to end releases the work.
void CloseThreadpoolWork(PTP_WORK pwk) {
  // Null is accepted only here; submitting and waiting dereference pwk.
  if (pwk != nullptr) win32::ClosePoolWork(pwk->system);
}

namespace host {

int ProcessorCount() { return win32::ProcessorsOfProcess(); }

}  // namespace host
