/*
 * Appends each block an encoder writes to one growing vector; there is no seek position, so the
 * bytes stand in the order of the Write calls.
 */
#include "extract/memory_stream.h"

#include <new>

HRESULT MemoryStream::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IStream || riid == IID_ISequentialStream || riid == IID_IUnknown) {
    *ppv = static_cast<IStream*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT MemoryStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  // Zeroed first, so that the failure returns below report nothing written.
  if (pcbWritten != nullptr) *pcbWritten = 0;
  if (pv == nullptr) return E_POINTER;
  try {
    const BYTE* bytes = static_cast<const BYTE*>(pv);
    bytes_.insert(bytes_.end(), bytes, bytes + cb);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (pcbWritten != nullptr) *pcbWritten = cb;
  return S_OK;
}
