/*
 * Runs submitted callbacks on detached threads that take work from one queue in the order it was
 * submitted. The counts in a work object, and its closed flag, change only under the pool's mutex,
 * which is released while a callback runs. Closing may come before the calls are over: the object
 * is then deleted by the thread that finishes the last one.
 */
#include "host/thread_pool.h"

#include <sched.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/host_error.h"

struct _TP_WORK {
  PTP_WORK_CALLBACK callback;
  PVOID context;
  // Calls queued and not started, and calls running.
  int queued = 0;
  int running = 0;
  // Once set, whoever finds both counts at zero deletes the object.
  bool closed = false;
};

namespace {

// Threads start as the first work is made and live as long as the
// process: an exit finds them waiting, touching nothing destroyed.
class Pool {
 public:
  bool Start() {
    std::lock_guard<std::mutex> hold(lock_);
    const int wanted = host::ProcessorCount();
    while (threads_ < wanted) {
      try {
        std::thread([this] { Run(); }).detach();
      } catch (const std::system_error&) {
        // Fewer threads will do as long as there is one; the next work created tries again for the
        // rest.
        break;
      }
      ++threads_;
    }
    return threads_ > 0;
  }

  void Submit(PTP_WORK work) {
    std::lock_guard<std::mutex> hold(lock_);
    ++work->queued;
    calls_.push_back(work);
    changed_.notify_one();
  }

  // Must not be called from the work's own callback: that call counts as running, so the wait
  // would not end.
  void Wait(PTP_WORK work, bool cancel) {
    std::unique_lock<std::mutex> hold(lock_);
    if (cancel) {
      // Each submission has its own entry, and all of them go. With three submitted and one
      // running, two are dropped and the wait is for the third.
      std::erase(calls_, work);
      work->queued = 0;
    }
    changed_.wait(hold, [work] { return work->queued == 0 && work->running == 0; });
  }

  void Close(PTP_WORK work) {
    std::lock_guard<std::mutex> hold(lock_);
    work->closed = true;
    if (work->queued == 0 && work->running == 0) delete work;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      changed_.wait(hold, [this] { return !calls_.empty(); });
      PTP_WORK work = calls_.front();
      calls_.pop_front();
      // Both counts change under one hold of the lock, so Wait and Close can't see zero for a call
      // in between.
      --work->queued;
      ++work->running;
      hold.unlock();
      work->callback(nullptr, work->context, work);
      hold.lock();
      --work->running;
      // With two calls running, the first to end still sees running at 1 and leaves the object
      // alone.
      if (work->queued == 0 && work->running == 0) {
        if (work->closed) {
          delete work;
        } else {
          changed_.notify_all();
        }
      }
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<PTP_WORK> calls_;
  int threads_ = 0;
};

Pool& ProcessPool() {
  // Never deleted, since detached threads still use the mutex and queue while statics are
  // destroyed at exit.
  static auto* pool = new Pool;
  return *pool;
}

}  // namespace

PTP_WORK CreateThreadpoolWork(PTP_WORK_CALLBACK pfnwk, PVOID pv, PTP_CALLBACK_ENVIRON pcbe) {
  if (pfnwk == nullptr || pcbe != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!ProcessPool().Start()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return new _TP_WORK{pfnwk, pv};
}

void SubmitThreadpoolWork(PTP_WORK pwk) { ProcessPool().Submit(pwk); }

void WaitForThreadpoolWorkCallbacks(PTP_WORK pwk, BOOL fCancelPendingCallbacks) {
  ProcessPool().Wait(pwk, fCancelPendingCallbacks != FALSE);
}

void CloseThreadpoolWork(PTP_WORK pwk) {
  if (pwk != nullptr) ProcessPool().Close(pwk);
}

namespace host {

int ProcessorCount() {
  cpu_set_t cores;
  // The affinity mask counts only permitted cores: a process held to 2 of 8 gets 2. The fallback
  // may report 0 for unknown, hence the minimum of 1.
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace host
