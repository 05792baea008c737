// The process's thread pool, as the platform shapes it: a work object names
// a callback and its context; each submission runs the callback once, on
// one of the pool's threads (as many as the cores this process may run
// on), in no set order with the others.
#pragma once

#include "host/com_base.h"

typedef void* PVOID;
typedef struct _TP_WORK TP_WORK, *PTP_WORK;
typedef struct _TP_CALLBACK_INSTANCE TP_CALLBACK_INSTANCE, *PTP_CALLBACK_INSTANCE;
typedef struct _TP_CALLBACK_ENVIRON TP_CALLBACK_ENVIRON, *PTP_CALLBACK_ENVIRON;
typedef void (*PTP_WORK_CALLBACK)(PTP_CALLBACK_INSTANCE Instance, PVOID Context, PTP_WORK Work);

// Null, with ERROR_INVALID_PARAMETER for a null callback or an environment
// (this host has only the process's pool), or ERROR_NOT_ENOUGH_MEMORY when
// no thread of the pool could start.
PTP_WORK CreateThreadpoolWork(PTP_WORK_CALLBACK pfnwk, PVOID pv, PTP_CALLBACK_ENVIRON pcbe);
// Queues one call of the work's callback.
void SubmitThreadpoolWork(PTP_WORK pwk);
// Waits until no call of the work's callback is queued or running; with
// fCancelPendingCallbacks, the queued calls that have not started are
// dropped first.
void WaitForThreadpoolWorkCallbacks(PTP_WORK pwk, BOOL fCancelPendingCallbacks);
// Releases the work object once its calls are over; submitting to it after
// this is an error.
void CloseThreadpoolWork(PTP_WORK pwk);

namespace host {

// The cores this process may run on (at least 1): the pool's size.
int ProcessorCount();

}  // namespace host
