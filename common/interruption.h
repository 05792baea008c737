// Ctrl-C, a closed terminal or a request to end the run: the job keeps
// what it has made so far. The graph being waited for hears of it as the
// user's abort (EC_USERABORT) and is stopped by the wait (graph_wait.h),
// which ends its output with the frames it has; after the wait the job
// only says what it kept. Before any graph is at work (nothing is written
// yet), and for a second one, the process ends at once.
#pragma once

#include "media/filter_graph.h"

// Takes the console's events from now on.
void CatchInterruptions();

// True once an event interrupted the run; *pCtrlType is which.
bool Interrupted(DWORD* pCtrlType = nullptr);

// While it lives, an interruption is notified to the graph through its
// sink.
class InterruptibleGraph {
 public:
  explicit InterruptibleGraph(IMediaEventSink* pSink);
  ~InterruptibleGraph();
  InterruptibleGraph(const InterruptibleGraph&) = delete;
  InterruptibleGraph& operator=(const InterruptibleGraph&) = delete;
};

// What the console calls, on a thread of its own: the first event from
// the first wait for a graph on is taken, any other passed on (to the
// default, which ends the process).
BOOL OnConsoleEvent(DWORD dwCtrlType);
// For tests: as before any event.
void ForgetInterruption();
