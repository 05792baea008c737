// Holds one interface pointer and releases it, if set, when its scope ends:
// the usual COM smart pointer. A raw pointer given to the constructor or to
// assignment gets a reference of its own; Attach adopts one that the caller
// already owns.
#pragma once

#include <utility>

#include "host/com_base.h"

template <class T>
class InterfaceHolder {
 public:
  InterfaceHolder() = default;
  explicit InterfaceHolder(T* p) : p_(p) { AddRefHeld(); }
  InterfaceHolder(const InterfaceHolder& other) : p_(other.p_) { AddRefHeld(); }
  InterfaceHolder(InterfaceHolder&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  InterfaceHolder& operator=(InterfaceHolder other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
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

  void reset() {
    T* old = std::exchange(p_, nullptr);
    if (old != nullptr) old->Release();
  }
  // Takes over the caller's reference to `p`.
  void Attach(T* p) {
    reset();
    p_ = p;
  }
  // Hands the reference held to the caller.
  T* Detach() { return std::exchange(p_, nullptr); }

  // Stores the pointer with a reference of its own in `*pp`, as T or as an
  // interface that T derives from.
  template <class U>
  HRESULT CopyTo(U** pp) const {
    if (pp == nullptr) return E_POINTER;
    *pp = p_;
    AddRefHeld();
    return S_OK;
  }
  // Queries what is held for another interface, into `out`.
  template <class U>
  HRESULT As(REFIID riid, InterfaceHolder<U>* out) const {
    if (p_ == nullptr) return E_POINTER;
    return p_->QueryInterface(riid, out->put_void());
  }

 private:
  void AddRefHeld() const {
    if (p_ != nullptr) p_->AddRef();
  }

  T* p_ = nullptr;
};
