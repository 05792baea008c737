// Reference counting shared by the platform's COM objects: the last Release
// deletes the object. Each class answers QueryInterface itself.
#pragma once

#include <atomic>

#include "platform/com_base.h"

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

}  // namespace host
