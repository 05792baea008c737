// The failure line, printed in one place: "<call's text>! hr=0x<hex>\r\n".
#pragma once

#include "platform/host/com_base.h"

// Prints the failure line for a call and hands its HRESULT back.
HRESULT ReportFailure(const char* callText, HRESULT hr);

// Evaluates the call once; on failure prints its line and returns its
// HRESULT from the enclosing function.
#define RETURN_IF_FAILED_TEXT(callText, call)             \
  do {                                                   \
    const HRESULT hrCheck_ = (call);                     \
    if (FAILED(hrCheck_)) return ReportFailure((callText), hrCheck_); \
  } while (0)

// Evaluates the call once; on failure returns its HRESULT from the enclosing
// function and prints nothing: the callee has printed its own line.
#define RETURN_IF_FAILED_REPORTED(call)    \
  do {                                     \
    const HRESULT hrCheck_ = (call);       \
    if (FAILED(hrCheck_)) return hrCheck_; \
  } while (0)
