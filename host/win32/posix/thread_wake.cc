// Waking a thread on Windows: the system cancels the read it is blocked in,
// which then fails as an interrupted call does.
#include "host/posix/thread_wake.h"

#include "host/win32/api/process.h"

namespace host {

void WakeThread(pthread_t thread) { win32::CancelBlockingCall(pthread_gethandle(thread)); }

}  // namespace host
