// Reference counting shared by the platform's COM objects: the last Release
// deletes the object. Each class answers QueryInterface itself.
#pragma once

#include <atomic>
#include <functional>
#include <new>

#include "platform/host/com_base.h"

namespace host {

template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

  // Hands out `self` as the interface asked for, with a reference.
  template <class Interface>
  HRESULT Answer(Interface* self, void** ppv) {
    *ppv = self;
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// The host object behind one of its interfaces, found through an identifier
// that only the object's own class answers (with itself), or null for
// anything else. No reference comes with it: the caller's interface keeps
// the object alive, and a caller that keeps the object takes a reference.
template <class Object>
Object* HostObjectBehind(IUnknown* unknown, REFIID hostIid) {
  void* object = nullptr;
  if (unknown == nullptr || FAILED(unknown->QueryInterface(hostIid, &object))) return nullptr;
  static_cast<Object*>(object)->Release();
  return static_cast<Object*>(object);
}

// The factory of a class whose Create(args...) makes an object with one
// reference: queries it for riid and drops that reference. An allocation
// that fails, with nothrow new or with an exception, is E_OUTOFMEMORY.
template <class Object, class... Args>
std::function<HRESULT(REFIID riid, void** ppv)> FactoryOf(Args... args) {
  return [=](REFIID riid, void** ppv) -> HRESULT {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    try {
      Object* object = Object::Create(args...);
      if (object == nullptr) return E_OUTOFMEMORY;
      const HRESULT hr = object->QueryInterface(riid, ppv);
      object->Release();
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  };
}

}  // namespace host
