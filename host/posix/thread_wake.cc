#include "host/posix/thread_wake.h"

#include <signal.h>

#include <mutex>

namespace host {
namespace {

void Ignore(int) {}

// No SA_RESTART: the call the signal lands in fails with EINTR.
void InstallWakeHandler() {
  struct sigaction action = {};
  action.sa_handler = Ignore;
  sigemptyset(&action.sa_mask);
  sigaction(SIGRTMIN, &action, nullptr);
}

}  // namespace

void WakeThread(pthread_t thread) {
  static std::once_flag installed;
  std::call_once(installed, InstallWakeHandler);
  pthread_kill(thread, SIGRTMIN);
}

}  // namespace host
