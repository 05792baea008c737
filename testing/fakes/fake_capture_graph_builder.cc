/*
 * Stands in for the builder that joins a rendered pin to an output file. It expects its calls in
 * order: SetFiltergraph, then SetOutputFileName, which makes the multiplexer, then RenderStream.
 * The multiplexer made last is kept, so that the log can tell it from a foreign filter. Nothing is
 * rendered or written; results come from the platform's call script.
 */
#include "testing/fakes/fake_capture_graph_builder.h"

#include <string>

#include "host/interface_holder.h"
#include "media/identifiers.h"
#include "testing/fakes/fake_object.h"
#include "testing/fakes/fake_platform.h"
#include "testing/fakes/fake_render_engine.h"

namespace fake {
namespace {

// Compares identifiers by value, so a caller's own copy of a GUID is named too. A null or unlisted
// type gives "other".
std::string TypeName(const GUID* type) {
  struct {
    const GUID* type;
    const char* name;
  } const known[] = {
      {&MEDIASUBTYPE_Avi, "Avi"},          {&CLSID_Mp4Mux, "Mp4Mux"},   {&CLSID_QuickTimeMux, "QuickTimeMux"},
      {&CLSID_MatroskaMux, "MatroskaMux"}, {&CLSID_WebmMux, "WebmMux"}, {&CLSID_GifMux, "GifMux"}};
  for (const auto& k : known) {
    if (type != nullptr && *type == *k.type) return k.name;
  }
  return "other";
}

class FakeMux final : public FakeCom<FakeMux, IBaseFilter> {
 public:
  explicit FakeMux(Platform& platform) : FakeCom(platform, "Mux") {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IBaseFilter) return Answer(static_cast<IBaseFilter*>(this), ppv);
    return NoInterface(ppv);
  }
  HRESULT QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
};

class FakeCaptureGraphBuilder final : public FakeCom<FakeCaptureGraphBuilder, ICaptureGraphBuilder2> {
 public:
  explicit FakeCaptureGraphBuilder(Platform& platform) : FakeCom(platform, "Builder") {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ICaptureGraphBuilder2)
      return Answer(static_cast<ICaptureGraphBuilder2*>(this), ppv);
    return NoInterface(ppv);
  }

  HRESULT SetFiltergraph(IGraphBuilder* pfg) override {
    const HRESULT hr = Call("SetFiltergraph", pfg == nullptr ? "NULL" : "graph");
    if (FAILED(hr)) return hr;
    graph_ = InterfaceHolder<IGraphBuilder>(pfg);
    return S_OK;
  }

  HRESULT SetOutputFileName(const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf,
                            IFileSinkFilter** ppSink) override {
    const std::string type = TypeName(pType);
    const HRESULT hr =
        Call("SetOutputFileName", type + "," + Narrow(lpstrFile) + "," + (ppSink == nullptr ? "NULL" : "sink"));
    // Giving nothing returns S_OK with *ppf untouched, so the caller sees null only if it had set
    // null itself.
    if (FAILED(hr) || GivesNothing("SetOutputFileName")) return hr;
    // SetFiltergraph must have succeeded before, as there is otherwise no graph to put a
    // multiplexer into.
    if (!graph_) return E_UNEXPECTED;
    mux_.Attach(new FakeMux(platform_));
    // One reference stays with mux_; this one is the caller's to release.
    mux_->AddRef();
    *ppf = mux_.get();
    return S_OK;
  }

  HRESULT RenderStream(const GUID* pCategory, const GUID* pType, IUnknown* pSource, IBaseFilter* pfCompressor,
                       IBaseFilter* pfRenderer) override {
    // A group pin rendered into the builder's own multiplexer, with the rest null, logs
    // "NULL,NULL,pin,NULL,mux".
    return Call("RenderStream", Kind(pCategory) + "," + Kind(pType) + "," + Kind(pSource) + "," + Kind(pfCompressor) +
                                    "," + Kind(pfRenderer));
  }

 private:
  std::string Kind(const void* p) const { return p == nullptr ? "NULL" : "other"; }
  std::string Kind(IUnknown* p) const {
    if (p == nullptr) return "NULL";
    if (IsGroupPin(p)) return "pin";
    // mux_ goes to IUnknown through IBaseFilter, as in the overload below, so the same object
    // compares equal. Before SetOutputFileName mux_ is empty, and a filter counts as "other".
    return p == static_cast<IUnknown*>(mux_.get()) ? "mux" : "other";
  }
  std::string Kind(IBaseFilter* p) const { return Kind(static_cast<IUnknown*>(p)); }

  InterfaceHolder<IGraphBuilder> graph_;
  InterfaceHolder<IBaseFilter> mux_;
};

}  // namespace

ICaptureGraphBuilder2* NewCaptureGraphBuilder(Platform& platform) { return new FakeCaptureGraphBuilder(platform); }

}  // namespace fake
