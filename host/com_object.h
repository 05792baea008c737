// Reference counting and QueryInterface shared by the platform's COM
// objects: the last Release deletes the object, and a query is answered
// from the class's list of interfaces.
#pragma once

#include <atomic>
#include <functional>
#include <new>

#include "host/com_base.h"

namespace host {

template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
 public:
  // Each interface of the list answers its own identifier and those of the
  // interfaces it extends, IUnknown through the first. Anything else is
  // E_NOINTERFACE with *ppv null.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = static_cast<Derived*>(this)->FindInterface(riid);
    if (*ppv == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

  // The interface that `riid` names, from the list; null when none does.
  void* ListedInterface(REFIID riid) {
    void* found = nullptr;
    ((found = found != nullptr ? found : Along<Interfaces>(static_cast<Derived*>(this), riid)), ...);
    return found;
  }
  // What QueryInterface answers. A class that answers more (an identifier
  // of the host's own) or less (by its state) hides this with its own and
  // falls back on ListedInterface.
  void* FindInterface(REFIID riid) { return ListedInterface(riid); }

 private:
  // `riid` along the line from Interface to IUnknown.
  template <class Interface, class Object>
  static void* Along(Object* object, REFIID riid) {
    auto* self = static_cast<Interface*>(object);
    if (riid == InterfaceId<Interface>::value) return self;
    using Base = typename InterfaceId<Interface>::Extends;
    if constexpr (std::is_void_v<Base>) {
      return nullptr;
    } else {
      return Along<Base>(self, riid);
    }
  }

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
// that fails (every Create uses plain new) is E_OUTOFMEMORY.
template <class Object, class... Args>
std::function<HRESULT(REFIID riid, void** ppv)> FactoryOf(Args... args) {
  return [=](REFIID riid, void** ppv) -> HRESULT {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    try {
      Object* object = Object::Create(args...);
      const HRESULT hr = object->QueryInterface(riid, ppv);
      object->Release();
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  };
}

}  // namespace host
