/*
 * Keeps an initialisation depth for each thread and one class registry for the whole process.
 * CoCreateInstance needs a depth above zero on the calling thread, then looks the class up and
 * runs the factory that RegisterClass stored. A mutex guards the registry.
 */
#include "host/com_library.h"

#include <cstdlib>
#include <map>
#include <mutex>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

thread_local int apartmentDepth = 0;

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

std::mutex registryLock;
std::map<CLSID, host::ClassFactory, GuidLess>& Registry() {
  static std::map<CLSID, host::ClassFactory, GuidLess> registry;
  return registry;
}

}  // namespace

HRESULT CoInitialize(void*) { return apartmentDepth++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (apartmentDepth > 0) --apartmentDepth;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (apartmentDepth == 0) return CO_E_NOTINITIALIZED;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  // The factory is copied under the lock and called after the lock is released, so it may itself
  // create or register classes without a deadlock.
  host::ClassFactory factory;
  {
    std::lock_guard<std::mutex> lock(registryLock);
    auto it = Registry().find(rclsid);
    if (it == Registry().end()) return REGDB_E_CLASSNOTREG;
    factory = it->second;
  }
  return factory(riid, ppv);
}

// malloc(0) may return null, which would look like a failed allocation; one byte avoids that.
void* CoTaskMemAlloc(size_t cb) { return std::malloc(cb == 0 ? 1 : cb); }

void CoTaskMemFree(void* pv) { std::free(pv); }

namespace host {

ClassFactory RegisterClass(REFCLSID clsid, ClassFactory factory) {
  std::lock_guard<std::mutex> lock(registryLock);
  ClassFactory previous;
  auto it = Registry().find(clsid);
  if (it != Registry().end()) {
    previous = std::move(it->second);
    Registry().erase(it);
  }
  if (factory) Registry()[clsid] = std::move(factory);
  return previous;
}

}  // namespace host
