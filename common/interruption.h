// Ctrl-C, a closed terminal or a request to end the run: the job keeps
// what it has made so far. The graph being waited for hears of it as the
// user's abort (EC_USERABORT) and is stopped by the wait (graph_wait.h),
// which ends its output with the frames it has; after the wait the job
// only says what it kept. Before any graph is at work (nothing is written
// yet), and for a second one, the process ends at once.
#pragma once

#include "media/filter_graph.h"

// Takes the console's events from now on; E_OUTOFMEMORY when the
// console's thread could not start, or another failure of
// SetConsoleCtrlHandler: a run that could not be interrupted cleanly does
// not start.
HRESULT CatchInterruptions();

// True once an event interrupted the run; *pCtrlType is which.
bool Interrupted(DWORD* pCtrlType = nullptr);

// While it lives, an interruption is notified to the graph through its
// sink, so that the wait for the graph ends at the next frame instead of at
// the end of the input.
class InterruptibleGraph {
 public:
  explicit InterruptibleGraph(IMediaEventSink* pSink);
  ~InterruptibleGraph();
  InterruptibleGraph(const InterruptibleGraph&) = delete;
  InterruptibleGraph& operator=(const InterruptibleGraph&) = delete;
};

// The console's handler, called on a thread of its own. It takes the first
// event that comes once a graph is waited for (during the wait or after
// it): from then on the job has frames to keep. An event before that
// (nothing is written yet) and a second one (the user won't wait for the
// job to wind up) go on to the default handler, which ends the process.
BOOL OnConsoleEvent(DWORD dwCtrlType);
// Back to the state before any event and any wait, so that each test
// starts afresh; the program never calls it.
void ForgetInterruption();
