/*
 * Passes a group's sink from the pin that receives it to the stream that feeds it, under one lock.
 * A sink can be set once, and only before Start, which closes the connection even if there is
 * none.
 */
#include "platform/editing/group_output_pin.h"

namespace platform {
namespace {

// Answers only inside this host's layer: the pin object behind an interface.
const IID IID_IHostGroupOutputPin = {0x6b61d204, 0x0a1b, 0x4c2e, {0x9a, 0x10, 0x4b, 0x61, 0x64, 0x72, 0x6f, 0x04}};

}  // namespace

HRESULT GroupOutput::Connect(std::shared_ptr<Renderer> sink) {
  if (sink == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (started_) return VFW_E_NOT_STOPPED;
  if (sink_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  // Kept only if it accepts the format, so another can be tried after a refusal. The lock is held,
  // so the sink must not call back here.
  const HRESULT hr = sink->Connect(format_, fps_);
  if (FAILED(hr)) return hr;
  sink_ = std::move(sink);
  return S_OK;
}

bool GroupOutput::IsConnected() const {
  std::lock_guard<std::mutex> hold(lock_);
  return sink_ != nullptr;
}

std::shared_ptr<Renderer> GroupOutput::Start() {
  std::lock_guard<std::mutex> hold(lock_);
  started_ = true;
  return sink_;
}

GroupOutputPin* GroupOutputPin::From(IUnknown* unknown) {
  return host::HostObjectBehind<GroupOutputPin>(unknown, IID_IHostGroupOutputPin);
}

void* GroupOutputPin::FindInterface(REFIID riid) {
  return riid == IID_IHostGroupOutputPin ? this : ListedInterface(riid);
}

}  // namespace platform
