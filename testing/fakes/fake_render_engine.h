// The render engine and the output pins of its groups.
#pragma once

#include "media/editing_services.h"

namespace fake {

class Platform;

// Holds the timeline it is given and one graph (made on first request).
// GetGroupOutputPin answers with the platform's groupPinResult, and with a
// new pin only when that is S_OK.
IRenderEngine* NewRenderEngine(Platform& platform);

// True for a pin that the fake engine handed out.
bool IsGroupPin(IUnknown* unknown);

}  // namespace fake
