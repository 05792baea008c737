// The AVI multiplexer filter that the capture graph builder puts into a
// graph for an output file. Its writer takes the frames of the group pin
// that is rendered into it.
#pragma once

#include <memory>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "media/filter_graph.h"
#include "platform/editing/avi_writer.h"

namespace platform {

class AviMux final : public host::ComObject<AviMux, IBaseFilter> {
 public:
  // A new filter with one reference, in `graph`, writing `writer`'s file.
  static AviMux* Create(IGraphBuilder* graph, std::shared_ptr<AviWriter> writer);
  // The filter behind an interface, without a reference; null for anything
  // that is not this host's AVI multiplexer.
  static AviMux* From(IUnknown* unknown);

  const std::shared_ptr<AviWriter>& Writer() const { return writer_; }

  HRESULT QueryFilterInfo(FILTER_INFO* pInfo) override;

 private:
  friend ComObject;
  AviMux(IGraphBuilder* graph, std::shared_ptr<AviWriter> writer);
  ~AviMux() override = default;

  void* FindInterface(REFIID riid);

  const InterfaceHolder<IGraphBuilder> graph_;
  const std::shared_ptr<AviWriter> writer_;
};

}  // namespace platform
