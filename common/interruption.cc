#include "common/interruption.h"

#include <mutex>

#include "host/console.h"
#include "host/host_error.h"
#include "host/interface_holder.h"

namespace {

// The console's thread and the job's meet here. The console's thread may
// still answer an event while the process exits, so this is never destroyed.
struct Shared {
  std::mutex lock;
  bool interrupted = false;
  DWORD interruption = CTRL_C_EVENT;
  InterfaceHolder<IMediaEventSink> waitedFor;
  bool waitedOnce = false;  // the job has made what it makes
};
Shared& State() {
  static auto* state = new Shared;
  return *state;
}

}  // namespace

HRESULT CatchInterruptions() {
  if (SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) return S_OK;
  const DWORD error = GetLastError();
  return error == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : HRESULT_FROM_WIN32(error);
}

bool Interrupted(DWORD* pCtrlType) {
  Shared& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (state.interrupted && pCtrlType != nullptr) *pCtrlType = state.interruption;
  return state.interrupted;
}

InterruptibleGraph::InterruptibleGraph(IMediaEventSink* pSink) {
  Shared& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.waitedFor = InterfaceHolder<IMediaEventSink>(pSink);
}

InterruptibleGraph::~InterruptibleGraph() {
  InterfaceHolder<IMediaEventSink> done;
  Shared& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  done = std::move(state.waitedFor);
  state.waitedOnce = true;
}

BOOL OnConsoleEvent(DWORD dwCtrlType) {
  Shared& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  // Before a graph is at work nothing has been written: the default ends
  // the process, as it ends it at a second event. Once the graph is done,
  // the job says what it kept.
  if (state.interrupted || (!state.waitedFor && !state.waitedOnce)) return FALSE;
  state.interrupted = true;
  state.interruption = dwCtrlType;
  if (state.waitedFor) state.waitedFor->Notify(EC_USERABORT, 0, 0);
  return TRUE;
}

void ForgetInterruption() {
  Shared& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.interrupted = false;
  state.waitedOnce = false;
}
