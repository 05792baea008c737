// Error information, the COM way: a call that fails can leave a
// description of the failure for the thread that made it, and the caller
// takes it right after the failed call. The jobs' failure reporter
// (common/failure.h) prints it as one more line after the failure line.
//
// In the platform, where a call fails and more is known than its HRESULT:
//   return host::FailWithDescription(VFW_E_INVALID_FILE_FORMAT, name + ": not a BMP file");
// on the thread whose call fails, naming the file. A graph takes what its
// streaming thread left when the stream fails and hands it to every caller
// of WaitForCompletion that gets the failure, on the caller's thread.
#pragma once

#include <string>

#include "host/bstr.h"

extern const IID IID_IErrorInfo;  // {1CF2B120-547D-101B-8E65-08002B2BD119}

// Published names and relative slot order; only the operation in use.
struct IErrorInfo : IUnknown {
  // A new BSTR that the caller frees.
  virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
};
DECLARE_INTERFACE_ID(IErrorInfo, IUnknown, IID_IErrorInfo);

// Makes `perrinfo` (with a reference of its own; null clears) the calling
// thread's error information. dwReserved is 0.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands the calling thread's error information to the caller and clears
// it: S_OK with it, S_FALSE and null when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);

namespace host {

// Leaves `description` (narrow text, as file names are) as the calling
// thread's error information and returns `hr`.
HRESULT FailWithDescription(HRESULT hr, const std::string& description);

}  // namespace host
