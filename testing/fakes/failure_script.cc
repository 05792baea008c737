#include "testing/fakes/failure_script.h"

#include <cstdio>

namespace fake {

void FailOrGiveNothing(CallScript& calls, const std::string& call, HRESULT hr) {
  if (hr == S_OK) {
    calls.GiveNothing(call);
  } else {
    calls.Fail(call, hr);
  }
}

std::string FailureLine(const std::string& text, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(hr));
  // Memory that ran out says so, where nothing said more.
  return text + "! hr=0x" + code + "\r\n" + (hr == E_OUTOFMEMORY ? "Not enough memory.\r\n" : "");
}

}  // namespace fake
