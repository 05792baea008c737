// Holds one interface pointer and releases it, if set, when its scope ends.
#pragma once

#include <utility>

#include "platform/host/com_base.h"

template <class T>
class InterfaceHolder {
 public:
  InterfaceHolder() = default;
  explicit InterfaceHolder(T* p) : p_(p) {}
  InterfaceHolder(const InterfaceHolder&) = delete;
  InterfaceHolder& operator=(const InterfaceHolder&) = delete;
  ~InterfaceHolder() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Releases what is held first, then gives the slot for an out parameter.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  void reset(T* p = nullptr) {
    T* old = std::exchange(p_, p);
    if (old != nullptr) old->Release();
  }

 private:
  T* p_ = nullptr;
};
