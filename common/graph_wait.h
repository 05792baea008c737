// The wait for a running graph, shared by both jobs: 500 ms waits with a
// progress line after each one that timed out, or one wait without a
// timeout when the graph offers no seeking. An interruption
// (interruption.h) ends the wait at once.
#pragma once

#include "media/filter_graph.h"

// What differs between the jobs: the failure texts of their wait calls, and
// whether a failed position query ends the wait.
struct GraphWaitTexts {
  const char* timedWait;     // the 500 ms wait
  const char* infiniteWait;  // the wait without a timeout
  // Null: a failed position query is ignored and the position keeps its
  // last value (0 before the first query).
  const char* positionQuery;
  const char* stop;  // IMediaControl::Stop
};

// Waits until the wait returns anything but E_ABORT. A negative result, or
// a failed position query with a text, prints its failure line and is
// returned; otherwise S_OK. The progress lines count from rtStart to rtStop
// (the play range, in the graph's time format) and are printed only for a
// range longer than 0. pSeeking may be null. A wait that ends on an abort
// (the user's, or an error that the application notified) stops the graph,
// which ends its outputs with what they have; a failed Stop prints its
// line and is returned.
HRESULT WaitForGraph(IMediaControl* pControl, IMediaEvent* pEvent, IMediaSeeking* pSeeking, REFERENCE_TIME rtStart,
                     REFERENCE_TIME rtStop, const GraphWaitTexts& texts);

// rtNow * 100 / rtTotal in signed 64-bit arithmetic (the product kept to 64
// bits, the quotient truncated toward zero), as its low 32 bits. rtTotal > 0.
int ProgressPercent(REFERENCE_TIME rtNow, REFERENCE_TIME rtTotal);
