// Waking a thread out of a blocking call: a read of a pipe whose writer is
// silent returns EINTR, so that the code around it can see that it is no
// longer wanted.
#pragma once

#include <pthread.h>

namespace host {

// Sends `thread` a signal that does nothing but end the blocking call it
// is in (if any) with EINTR. A call it enters after the signal still
// blocks: send it again until the thread is done.
void WakeThread(pthread_t thread);

}  // namespace host
