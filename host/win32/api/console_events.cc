/*
 * Passes the system's console events to one process-wide receiver.
 */
#include "host/win32/api/console_events.h"

#include <windows.h>

#include <atomic>

namespace win32 {
namespace {

std::atomic<bool (*)(uint32_t)> receiver{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  bool (*deliver)(uint32_t) = receiver.load();
  // FALSE leaves the event to the next handler, in the end the system's own.
  return deliver != nullptr && deliver(event) ? TRUE : FALSE;
}

}  // namespace

bool WatchConsoleEvents(bool (*deliver)(uint32_t event)) {
  // Stored before the handler is registered, since an event may arrive at once on another thread.
  receiver.store(deliver);
  return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != FALSE;
}

void EndProcessAfterConsoleEvent() { ExitProcess(kControlCExit); }

}  // namespace win32
