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
  // Queries what is held for the interface that `out` holds or points to,
  // its identifier taken from the type: `graph.QueryTo(&control)`.
  template <class U>
  HRESULT QueryTo(InterfaceHolder<U>* out) const;
  template <class U>
  HRESULT QueryTo(U** out) const;

 private:
  void AddRefHeld() const {
    if (p_ != nullptr) p_->AddRef();
  }

  T* p_ = nullptr;
};

// The same query on a pointer that no holder holds, as the platform's calls
// hand them out. The jobs' queries whose failure lines quote the call keep
// the call as quoted instead.
template <class U, class T>
HRESULT QueryTo(T* from, U** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (from == nullptr) return E_POINTER;
  return from->QueryInterface(InterfaceId<U>::value, reinterpret_cast<void**>(out));
}
template <class U, class T>
HRESULT QueryTo(T* from, InterfaceHolder<U>* out) {
  return QueryTo(from, out->put());
}

template <class T>
template <class U>
HRESULT InterfaceHolder<T>::QueryTo(InterfaceHolder<U>* out) const {
  return ::QueryTo(p_, out);
}
template <class T>
template <class U>
HRESULT InterfaceHolder<T>::QueryTo(U** out) const {
  return ::QueryTo(p_, out);
}
