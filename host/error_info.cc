#include "host/error_info.h"

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "host/text.h"

const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

namespace {

thread_local InterfaceHolder<IErrorInfo> threadErrorInfo;

class ErrorInfo final : public host::ComObject<ErrorInfo, IErrorInfo> {
 public:
  explicit ErrorInfo(std::wstring description) : description_(std::move(description)) {}

  HRESULT GetDescription(BSTR* pBstrDescription) override {
    if (pBstrDescription == nullptr) return E_POINTER;
    *pBstrDescription = SysAllocStringLen(description_.data(), static_cast<UINT>(description_.size()));
    return *pBstrDescription == nullptr ? E_OUTOFMEMORY : S_OK;
  }

 private:
  const std::wstring description_;
};

}  // namespace

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  threadErrorInfo = InterfaceHolder<IErrorInfo>(perrinfo);
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr) return E_POINTER;
  *pperrinfo = nullptr;
  if (dwReserved != 0) return E_INVALIDARG;
  *pperrinfo = threadErrorInfo.Detach();
  return *pperrinfo == nullptr ? S_FALSE : S_OK;
}

namespace host {

HRESULT FailWithDescription(HRESULT hr, const std::string& description) {
  // Short of memory for the description, the failure goes without one
  // (and without one left by an earlier failure): its code still says it.
  try {
    std::wstring wide;
    NarrowToWide(description, &wide);
    InterfaceHolder<IErrorInfo> info;
    info.Attach(new ErrorInfo(std::move(wide)));
    SetErrorInfo(0, info.get());
  } catch (const std::bad_alloc&) {
    SetErrorInfo(0, nullptr);
  }
  return hr;
}

}  // namespace host
