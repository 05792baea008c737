#include "host/win32/api/pool_work.h"

#include <windows.h>

#include <bit>

namespace win32 {
namespace {

struct Work {
  void (*run)(void*);
  void* context;
  PTP_WORK work;
};

void CALLBACK RunWork(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK) {
  auto* work = static_cast<Work*>(context);
  work->run(work->context);
}

// The process's pool of the system, of as many threads as the processors
// the process may run on: the default pool would start more.
PTP_CALLBACK_ENVIRON Pool() {
  static TP_CALLBACK_ENVIRON environment;
  static PTP_CALLBACK_ENVIRON const made = []() -> PTP_CALLBACK_ENVIRON {
    PTP_POOL pool = CreateThreadpool(nullptr);
    if (pool == nullptr) return nullptr;
    SetThreadpoolThreadMaximum(pool, static_cast<DWORD>(ProcessorsOfProcess()));
    if (!SetThreadpoolThreadMinimum(pool, 1)) {
      CloseThreadpool(pool);
      return nullptr;
    }
    InitializeThreadpoolEnvironment(&environment);
    SetThreadpoolCallbackPool(&environment, pool);
    return &environment;
  }();
  return made;
}

}  // namespace

void* NewPoolWork(void (*run)(void* context), void* context) {
  PTP_CALLBACK_ENVIRON pool = Pool();
  if (pool == nullptr) return nullptr;
  auto* work = new Work{run, context, nullptr};
  work->work = CreateThreadpoolWork(RunWork, work, pool);
  if (work->work == nullptr) {
    const DWORD error = GetLastError();
    delete work;
    SetLastError(error);
    return nullptr;
  }
  return work;
}

void SubmitPoolWork(void* work) { SubmitThreadpoolWork(static_cast<Work*>(work)->work); }

void WaitForPoolWork(void* work, bool cancelPending) {
  WaitForThreadpoolWorkCallbacks(static_cast<Work*>(work)->work, cancelPending ? TRUE : FALSE);
}

void ClosePoolWork(void* work) {
  auto* own = static_cast<Work*>(work);
  // The pool releases its object once its callbacks are over; this one is
  // only read by them.
  WaitForThreadpoolWorkCallbacks(own->work, FALSE);
  CloseThreadpoolWork(own->work);
  delete own;
}

int ProcessorsOfProcess() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<unsigned long long>(process));
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace win32
