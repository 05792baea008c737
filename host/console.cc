#include "host/console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "host/posix/temporary_names.h"

namespace {

struct ConsoleSignal {
  int signal;
  DWORD event;
};
constexpr ConsoleSignal kConsoleSignals[] = {
    {SIGINT, CTRL_C_EVENT},
    {SIGHUP, CTRL_CLOSE_EVENT},
    {SIGTERM, CTRL_SHUTDOWN_EVENT},
};

// The event thread outlives main: what it touches is never destroyed, so
// that an event answered while the process exits finds it still there.
std::mutex& HandlersLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::vector<PHANDLER_ROUTINE>& Handlers() {
  static auto* handlers = new std::vector<PHANDLER_ROUTINE>;
  return *handlers;
}

// The signal handler writes each signal's number here; the event thread
// reads it and calls the handlers, which may do what a signal handler
// must not.
int eventPipe[2] = {-1, -1};
// Signals written and not yet answered by the handlers.
std::atomic<int> eventsOpen{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by the signal handler");

// Async-signal-safe: the default action comes once the caller unblocks the
// signal (at once outside a signal handler).
void DefaultActionFor(int signal) {
  // Files being written under a name of their own go with the process.
  host::RemoveTemporariesInUse();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

void OnSignal(int signal) {
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  if (eventsOpen.fetch_add(1) > 0 || write(eventPipe[1], &number, 1) != 1) DefaultActionFor(signal);
  errno = savedErrno;
}

DWORD EventOf(int signal) {
  for (const ConsoleSignal& each : kConsoleSignals) {
    if (each.signal == signal) return each.event;
  }
  return CTRL_C_EVENT;
}

int SignalOf(DWORD event) {
  for (const ConsoleSignal& each : kConsoleSignals) {
    if (each.event == event) return each.signal;
  }
  return SIGINT;
}

void DeliverEvents() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t n = read(eventPipe[0], &number, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    std::vector<PHANDLER_ROUTINE> handlers;
    {
      std::lock_guard<std::mutex> hold(HandlersLock());
      handlers = Handlers();
    }
    const DWORD event = EventOf(number);
    const bool taken =
        std::any_of(handlers.rbegin(), handlers.rend(), [event](PHANDLER_ROUTINE handler) { return handler(event); });
    if (!taken) host::EndProcessByConsoleEvent(event);
    eventsOpen.fetch_sub(1);
  }
}

// ERROR_SUCCESS, or the Win32 error of what could not be had: the pipe's
// descriptors, or the thread (ERROR_NOT_ENOUGH_MEMORY).
DWORD StartEvents() {
  if (pipe2(eventPipe, O_CLOEXEC) != 0) {
    const DWORD error = host::Win32ErrorFromErrno(errno);
    return error == ERROR_SUCCESS ? ERROR_NOT_ENOUGH_MEMORY : error;
  }
  // A full pipe must not block the signal handler.
  fcntl(eventPipe[1], F_SETFL, O_NONBLOCK);
  try {
    std::thread(DeliverEvents).detach();
  } catch (const std::system_error&) {
    // No thread to answer events: signals keep their default action.
    close(eventPipe[0]);
    close(eventPipe[1]);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const ConsoleSignal& each : kConsoleSignals) sigaddset(&action.sa_mask, each.signal);
  for (const ConsoleSignal& each : kConsoleSignals) {
    struct sigaction inherited;
    if (sigaction(each.signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(each.signal, &action, nullptr);
  }
  return ERROR_SUCCESS;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  if (HandlerRoutine == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const DWORD started = StartEvents();
  if (started != ERROR_SUCCESS) {
    SetLastError(started);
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
  // An event is answered in microseconds once its thread runs; the bound
  // only keeps a handler that never returns from holding up the exit.
  for (int waited = 0; eventsOpen.load() > 0 && waited < 2000; ++waited) usleep(1000);
}

void IgnoreWriteSignals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

namespace {

// The standard error the program started with, once SilenceStandardError
// has moved it away from descriptor 2.
std::FILE* errorOutput = nullptr;

}  // namespace

void SilenceStandardError() {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  const int kept = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  std::FILE* const output = kept < 0 ? nullptr : fdopen(kept, "w");
  if (output == nullptr) {
    // Kadro's own lines would go nowhere: standard error stays as it is.
    if (kept >= 0) close(kept);
    close(null);
    return;
  }
  std::setvbuf(output, nullptr, _IONBF, 0);
  errorOutput = output;
  dup2(null, STDERR_FILENO);
  close(null);
}

std::FILE* ErrorOutput() { return errorOutput != nullptr ? errorOutput : stderr; }

void EndProcessByConsoleEvent(DWORD dwCtrlType) {
  const int signal = SignalOf(dwCtrlType);
  std::fflush(nullptr);
  DefaultActionFor(signal);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, signal);
  pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
  // Only when the signal could not end the process.
  _exit(128 + signal);
}

}  // namespace host
