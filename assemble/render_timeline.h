// The second half of the assembly: the render engine builds a graph from
// the timeline, which goes to an AVI file or to the screen, runs with
// progress lines and is torn down.
#pragma once

#include "host/interface_holder.h"
#include "media/editing_services.h"

// Renders pTL into outAvi through the AVI multiplexer, or to the default
// renderers when outAvi is null, and waits for the graph. pTL is the
// caller's holder because a run that ends, completed or interrupted,
// empties it: the engine scraps its graph, the timeline drops its groups
// and every interface is released, so that the graph, the engine and the
// timeline are gone when it then ends its own COM initialisation (begun by
// BitmapsToVideo).
// It returns S_OK, or HRESULT_FROM_WIN32(ERROR_CANCELLED) for an
// interrupted run after saying what it kept (the frames so far at
// dFrameRate). A failed call prints its failure line and returns its code
// at once: the holders release what was made, and the COM initialisation
// is left to the end of the process, which follows a failed job.
HRESULT RenderTimeline(InterfaceHolder<IAMTimeline>& pTL, LPCSTR outAvi, double dFrameRate);
