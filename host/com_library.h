// The COM library of this host: apartments counted per thread, an in-process
// class registry in place of the system registry, and task memory.
#pragma once

#include <functional>

#include "host/com_base.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

HRESULT CoInitialize(void* pvReserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);
void* CoTaskMemAlloc(size_t cb);
void CoTaskMemFree(void* pv);

namespace host {

// Makes a new object of a class and queries it for riid.
using ClassFactory = std::function<HRESULT(REFIID riid, void** ppv)>;

// Puts a class into the registry (replacing any earlier entry) and returns
// the factory it replaced, so that a test can put a fake in place and back.
// An empty factory removes the entry.
ClassFactory RegisterClass(REFCLSID clsid, ClassFactory factory);

}  // namespace host
