// The failure line, printed in one place: "<call's text>! hr=0x<hex>\r\n",
// followed by the reason in words where the failing call left one as the
// thread's error information (host/error_info.h).
#pragma once

#include "host/com_base.h"

// Prints the failure line for a call, then its reason if it left one, and
// hands its HRESULT back.
HRESULT ReportFailure(const char* callText, HRESULT hr);

// Clears the thread's error information: what a call left that did not
// fail is no reason for a later failure.
void ForgetErrorInfo();

// Evaluates the call once; on failure prints its lines and returns its
// HRESULT from the enclosing function.
#define RETURN_IF_FAILED_TEXT(callText, call)                         \
  do {                                                                \
    const HRESULT hrCheck_ = (call);                                  \
    if (FAILED(hrCheck_)) return ReportFailure((callText), hrCheck_); \
    ForgetErrorInfo();                                                \
  } while (0)

// Evaluates the call once; on failure returns its HRESULT from the enclosing
// function and prints nothing: the callee has printed its own line.
#define RETURN_IF_FAILED_REPORTED(call)    \
  do {                                     \
    const HRESULT hrCheck_ = (call);       \
    if (FAILED(hrCheck_)) return hrCheck_; \
  } while (0)
