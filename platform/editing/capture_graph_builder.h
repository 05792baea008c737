// The capture graph builder (CLSID_CaptureGraphBuilder2) as far as file
// output goes: a multiplexer for a named file in the builder's graph (the
// AVI's for MEDIASUBTYPE_Avi, or the encoding one whose class is given),
// and a group's output pin rendered into it with no compressor.
#pragma once

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "media/filter_graph.h"

namespace platform {

class CaptureGraphBuilder final : public host::ComObject<CaptureGraphBuilder, ICaptureGraphBuilder2> {
 public:
  static CaptureGraphBuilder* Create() { return new CaptureGraphBuilder(); }

  HRESULT SetFiltergraph(IGraphBuilder* pfg) override;
  // Creates the file at once: a folder that doesn't exist or can't be
  // written fails here with the host's error.
  HRESULT SetOutputFileName(const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf,
                            IFileSinkFilter** ppSink) override;
  HRESULT RenderStream(const GUID* pCategory, const GUID* pType, IUnknown* pSource, IBaseFilter* pfCompressor,
                       IBaseFilter* pfRenderer) override;

 private:
  friend ComObject;
  CaptureGraphBuilder() = default;
  ~CaptureGraphBuilder() override = default;

  InterfaceHolder<IGraphBuilder> graph_;
};

}  // namespace platform
