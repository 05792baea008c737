// A group's output pin as the render engine hands it out. Connecting it
// (to the AVI multiplexer, or to a preview window) gives the graph's stream
// the sink for the group's frames.
#pragma once

#include <memory>
#include <mutex>

#include "host/com_object.h"
#include "media/filter_graph.h"
#include "platform/graph/renderer.h"

namespace platform {

// The connection of one group's output, shared by its pin and the stream.
class GroupOutput {
 public:
  GroupOutput(const DibFormat& format, double fps) : format_(format), fps_(fps) {}

  // Hands the group's format and rate to the sink and keeps it;
  // VFW_E_ALREADY_CONNECTED when the pin has one, VFW_E_NOT_STOPPED once
  // the stream has started.
  HRESULT Connect(std::shared_ptr<Renderer> sink);
  bool IsConnected() const;
  // The stream takes the sink when it starts (null when unconnected); the
  // pin can't be connected afterwards.
  std::shared_ptr<Renderer> Start();

 private:
  const DibFormat format_;
  const double fps_;
  mutable std::mutex lock_;
  std::shared_ptr<Renderer> sink_;
  bool started_ = false;
};

class GroupOutputPin final : public host::ComObject<GroupOutputPin, IPin> {
 public:
  static GroupOutputPin* Create(std::shared_ptr<GroupOutput> output) { return new GroupOutputPin(std::move(output)); }
  // The pin behind an interface, without a reference; null for anything
  // that is not a group's output pin of this host.
  static GroupOutputPin* From(IUnknown* unknown);

  GroupOutput& Output() { return *output_; }

 private:
  friend ComObject;
  explicit GroupOutputPin(std::shared_ptr<GroupOutput> output) : output_(std::move(output)) {}

  void* FindInterface(REFIID riid);

  const std::shared_ptr<GroupOutput> output_;
};

}  // namespace platform
