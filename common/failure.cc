#include "common/failure.h"

#include <cstdio>

HRESULT ReportFailure(const char* callText, HRESULT hr) {
  std::printf("%s! hr=0x%x\r\n", callText, static_cast<unsigned>(hr));
  return hr;
}
