// The multiplexer filter that the capture graph builder puts into a graph
// for an output file: the AVI's, or one of an encoded video. Its writer
// takes the frames of the group pin that is rendered into it.
#pragma once

#include <memory>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "media/filter_graph.h"
#include "platform/graph/renderer.h"

namespace platform {

class FileMux final : public host::ComObject<FileMux, IBaseFilter> {
 public:
  // A new filter with one reference, in `graph`, writing `writer`'s file;
  // `name` is the filter's name.
  static FileMux* Create(IGraphBuilder* graph, std::shared_ptr<Renderer> writer, const WCHAR* name = L"AVI Mux");
  // The filter behind an interface, without a reference; null for anything
  // that is not one of this host's multiplexers.
  static FileMux* From(IUnknown* unknown);

  const std::shared_ptr<Renderer>& Writer() const { return writer_; }

  HRESULT QueryFilterInfo(FILTER_INFO* pInfo) override;

 private:
  friend ComObject;
  FileMux(IGraphBuilder* graph, std::shared_ptr<Renderer> writer, const WCHAR* name);
  ~FileMux() override = default;

  void* FindInterface(REFIID riid);

  const InterfaceHolder<IGraphBuilder> graph_;
  const std::shared_ptr<Renderer> writer_;
  const WCHAR* const name_;
};

}  // namespace platform
