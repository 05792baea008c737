// The console on Windows: the system calls the host's watcher on a thread
// of its own for each event, and the host's handlers are asked there,
// newest first. An event that no handler takes ends the process as the
// system ends it, with STATUS_CONTROL_C_EXIT.
#include "host/console.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "host/posix/temporary_names.h"
#include "host/win32/api/console_events.h"

namespace {

// The system's thread may answer an event while the process exits: what it
// touches is never destroyed.
std::mutex& HandlersLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::vector<PHANDLER_ROUTINE>& Handlers() {
  static auto* handlers = new std::vector<PHANDLER_ROUTINE>;
  return *handlers;
}
// Events come and not yet answered by the handlers.
std::atomic<int> eventsOpen{0};

bool Deliver(uint32_t event) {
  // A second event while the first is with the handlers ends the process.
  if (eventsOpen.fetch_add(1) > 0) host::EndProcessByConsoleEvent(event);
  std::vector<PHANDLER_ROUTINE> handlers;
  {
    std::lock_guard<std::mutex> hold(HandlersLock());
    handlers = Handlers();
  }
  const bool taken =
      std::any_of(handlers.rbegin(), handlers.rend(), [event](PHANDLER_ROUTINE handler) { return handler(event); });
  if (!taken) host::EndProcessByConsoleEvent(event);
  eventsOpen.fetch_sub(1);
  return true;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  if (HandlerRoutine == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const bool watching = win32::WatchConsoleEvents(Deliver);
  if (!watching) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(HandlersLock());
  std::vector<PHANDLER_ROUTINE>& handlers = Handlers();
  if (Add) {
    handlers.push_back(HandlerRoutine);
    return TRUE;
  }
  const auto it = std::find(handlers.rbegin(), handlers.rend(), HandlerRoutine);
  if (it == handlers.rend()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  handlers.erase(std::next(it).base());
  return TRUE;
}

namespace host {

void AnswerPendingConsoleEvents() {
  for (int waited = 0; eventsOpen.load() > 0 && waited < 2000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Writes to a closed pipe fail with EPIPE on Windows as they are.
void IgnoreWriteSignals() {}

namespace {

// The standard error the program started with, once SilenceStandardError
// has moved it away from descriptor 2.
std::FILE* errorOutput = nullptr;

}  // namespace

void SilenceStandardError() {
  const int null = _open("NUL", _O_WRONLY);
  if (null < 0) return;
  const int kept = _dup(2);
  std::FILE* const output = kept < 0 ? nullptr : _fdopen(kept, "wb");
  if (output == nullptr) {
    // Kadro's own lines would go nowhere: standard error stays as it is.
    if (kept >= 0) _close(kept);
    _close(null);
    return;
  }
  std::setvbuf(output, nullptr, _IONBF, 0);
  errorOutput = output;
  _dup2(null, 2);
  _close(null);
}

std::FILE* ErrorOutput() { return errorOutput != nullptr ? errorOutput : stderr; }

void EndProcessByConsoleEvent(DWORD) {
  std::fflush(nullptr);
  host::RemoveTemporariesInUse();
  win32::EndProcessAfterConsoleEvent();
}

}  // namespace host
