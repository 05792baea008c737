// The failure rows of the jobs' tests: how a row scripts its call, and the
// line the job is to print for it.
#pragma once

#include <string>

#include "testing/fakes/call_script.h"

namespace fake {

// The next call of `call` fails with `hr`; S_OK instead makes it succeed
// but hand back nothing.
void FailOrGiveNothing(CallScript& calls, const std::string& call, HRESULT hr);

// "<text>! hr=0x<hex>\r\n", as the jobs print a failed call that left no
// reason (with the line of memory that ran out for E_OUTOFMEMORY).
std::string FailureLine(const std::string& text, HRESULT hr);

}  // namespace fake
