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

class FileMux final : public host::ComObject<FileMux, IBaseFilter> {
 public:
  // A new filter with one reference, in `graph`, writing `writer`'s file.
  static FileMux* Create(IGraphBuilder* graph, std::shared_ptr<AviWriter> writer);
  // The filter behind an interface, without a reference; null for anything
  // that is not this host's AVI multiplexer.
  static FileMux* From(IUnknown* unknown);

  const std::shared_ptr<AviWriter>& Writer() const { return writer_; }

  HRESULT QueryFilterInfo(FILTER_INFO* pInfo) override;

 private:
  friend ComObject;
  FileMux(IGraphBuilder* graph, std::shared_ptr<AviWriter> writer);
  ~FileMux() override = default;

  void* FindInterface(REFIID riid);

  const InterfaceHolder<IGraphBuilder> graph_;
  const std::shared_ptr<AviWriter> writer_;
};

}  // namespace platform
