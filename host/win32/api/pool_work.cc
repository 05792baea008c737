#include "host/win32/api/pool_work.h"

#include <windows.h>

#include <atomic>
#include <bit>

namespace win32 {
namespace {

// Held by its owner until closed and by each call submitted until it is
// over; the last to let go releases it.
struct Work {
  void (*run)(void*);
  void (*release)(void*);
  void* context;
  PTP_WORK work = nullptr;
  std::atomic<long> holds{1};
  std::atomic<long> notStarted{0};
};

void LetGo(Work* work, long holds) {
  if (work->holds.fetch_sub(holds) != holds) return;
  // From one of its own calls too: the system frees it after that call.
  CloseThreadpoolWork(work->work);
  work->release(work->context);
  delete work;
}

void CALLBACK RunWork(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK) {
  auto* work = static_cast<Work*>(context);
  --work->notStarted;
  work->run(work->context);
  LetGo(work, 1);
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

void* NewPoolWork(void (*run)(void* context), void (*release)(void* context), void* context) {
  PTP_CALLBACK_ENVIRON pool = Pool();
  if (pool == nullptr) return nullptr;
  auto* work = new Work{run, release, context};
  work->work = CreateThreadpoolWork(RunWork, work, pool);
  if (work->work == nullptr) {
    const DWORD error = GetLastError();
    delete work;
    SetLastError(error);
    return nullptr;
  }
  return work;
}

void SubmitPoolWork(void* work) {
  auto* own = static_cast<Work*>(work);
  ++own->holds;
  ++own->notStarted;
  SubmitThreadpoolWork(own->work);
}

void WaitForPoolWork(void* work, bool cancelPending) {
  auto* own = static_cast<Work*>(work);
  WaitForThreadpoolWorkCallbacks(own->work, cancelPending ? TRUE : FALSE);
  // The calls cancelled never run to let go of the work: let go for them.
  // Past the wait none is running, and the owner still holds it.
  if (cancelPending) own->holds -= own->notStarted.exchange(0);
}

void ClosePoolWork(void* work) { LetGo(static_cast<Work*>(work), 1); }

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
