// The second half of the assembly: the render engine builds a graph from
// the timeline, which goes to an AVI file or to the screen, runs with
// progress lines and is torn down.
#pragma once

#include "host/interface_holder.h"
#include "media/editing_services.h"

// Renders pTL into outAvi through the AVI multiplexer, or to the default
// renderers when outAvi is null, and waits for the graph. On success it
// scraps the graph, clears and releases pTL, ends the job's own COM
// initialisation and returns S_OK. A failed call prints its failure line
// and returns its code at once, with nothing torn down. An interrupted run
// says what it kept (the frames so far at dFrameRate), is torn down the
// same way and returns HRESULT_FROM_WIN32(ERROR_CANCELLED).
HRESULT RenderTimeline(InterfaceHolder<IAMTimeline>& pTL, LPCSTR outAvi, double dFrameRate);
