#include "host/error_info.h"

#include <pthread.h>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "host/text.h"

const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

namespace {

// The calling thread's error information, a reference of its own, under a
// key rather than in a thread_local holder: glibc ends the process when
// it has no memory to note a thread_local's destructor, at a thread's
// first use of it.
pthread_key_t ThreadErrorInfo() {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    // winpthreads calls the destructor for a value set back to null too.
    pthread_key_create(&made, [](void* info) {
      if (info != nullptr) static_cast<IErrorInfo*>(info)->Release();
    });
    return made;
  }();
  return key;
}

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
  auto* const before = static_cast<IErrorInfo*>(pthread_getspecific(ThreadErrorInfo()));
  if (perrinfo != nullptr) perrinfo->AddRef();
  if (pthread_setspecific(ThreadErrorInfo(), perrinfo) != 0) {
    if (perrinfo != nullptr) perrinfo->Release();
    return E_OUTOFMEMORY;
  }
  if (before != nullptr) before->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr) return E_POINTER;
  *pperrinfo = nullptr;
  if (dwReserved != 0) return E_INVALIDARG;
  *pperrinfo = static_cast<IErrorInfo*>(pthread_getspecific(ThreadErrorInfo()));
  if (*pperrinfo == nullptr) return S_FALSE;
  pthread_setspecific(ThreadErrorInfo(), nullptr);
  return S_OK;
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
