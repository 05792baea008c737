#include "common/failure.h"

#include <cstdio>
#include <string>

#include "host/error_info.h"
#include "host/interface_holder.h"
#include "host/text.h"

namespace {

// The reason that the failed call left, as narrow text; empty without one.
std::string TakeReason() {
  InterfaceHolder<IErrorInfo> info;
  // Without error information GetErrorInfo returns S_FALSE, a success code, so the test is against
  // S_OK and not FAILED.
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return std::string();
  BstrHolder text;
  std::string reason;
  const BSTR description = SUCCEEDED(info->GetDescription(text.put())) ? text.get() : nullptr;
  if (description != nullptr && description[0] != 0) {
    // With length -1 the count includes the terminator: 1 means empty text, and "taken" gives 6,
    // cut to 5 after the conversion.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, description, -1, nullptr, 0, nullptr, nullptr);
    if (bytes > 1) {
      reason.resize(static_cast<size_t>(bytes));
      if (WideCharToMultiByte(CP_ACP, 0, description, -1, reason.data(), bytes, nullptr, nullptr) == bytes) {
        reason.resize(static_cast<size_t>(bytes) - 1);
      } else {
        reason.clear();
      }
    }
  }
  return reason;
}

}  // namespace

HRESULT ReportFailure(const char* callText, HRESULT hr) {
  std::printf("%s! hr=0x%x\r\n", callText, static_cast<unsigned>(hr));
  const std::string reason = TakeReason();
  if (!reason.empty()) {
    std::printf("%s\r\n", reason.c_str());
  } else if (hr == E_OUTOFMEMORY) {
    // Wherever an allocation failed, the line says what ran out.
    std::printf("Not enough memory.\r\n");
  } else if (hr == HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES)) {
    // So do descriptors (ulimit -n), which otherwise read as a file problem.
    std::printf("Too many open files.\r\n");
  }
  return hr;
}

void ForgetErrorInfo() { SetErrorInfo(0, nullptr); }
