// A call that succeeds but hands back no interface has failed all the same:
// the caller goes on only with something to call.
#pragma once

#include "host/interface_holder.h"

// `hr`, or `nothing` (E_NOINTERFACE for a query, E_POINTER for any other
// call) when `hr` is a success but `result` holds no interface.
template <class T>
HRESULT RequireInterface(HRESULT hr, const InterfaceHolder<T>& result, HRESULT nothing) {
  return SUCCEEDED(hr) && !result ? nothing : hr;
}
