#include "common/interruption.h"

#include <mutex>

#include "platform/host/console.h"
#include "platform/host/interface_holder.h"

namespace {

// The console's thread and the job's meet here.
std::mutex lock;
bool interrupted = false;
DWORD interruption = CTRL_C_EVENT;
InterfaceHolder<IMediaEventSink> waitedFor;

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool Interrupted(DWORD* pCtrlType) {
  std::lock_guard<std::mutex> hold(lock);
  if (interrupted && pCtrlType != nullptr) *pCtrlType = interruption;
  return interrupted;
}

InterruptibleGraph::InterruptibleGraph(IMediaEventSink* pSink) {
  std::lock_guard<std::mutex> hold(lock);
  waitedFor = InterfaceHolder<IMediaEventSink>(pSink);
  if (interrupted && waitedFor) waitedFor->Notify(EC_USERABORT, 0, 0);
}

InterruptibleGraph::~InterruptibleGraph() {
  InterfaceHolder<IMediaEventSink> done;
  std::lock_guard<std::mutex> hold(lock);
  done = std::move(waitedFor);
}

BOOL OnConsoleEvent(DWORD dwCtrlType) {
  std::lock_guard<std::mutex> hold(lock);
  if (interrupted) return FALSE;
  interrupted = true;
  interruption = dwCtrlType;
  if (waitedFor) waitedFor->Notify(EC_USERABORT, 0, 0);
  return TRUE;
}

void ForgetInterruption() {
  std::lock_guard<std::mutex> hold(lock);
  interrupted = false;
}
