#include "platform/services.h"

#include "media/identifiers.h"
#include "platform/av/ffmpeg.h"
#include "platform/editing/capture_graph_builder.h"
#include "platform/editing/render_engine.h"
#include "platform/editing/timeline.h"
#include "platform/graph/media_detector.h"
#include "platform/host/com_library.h"

namespace host {
namespace {

// A factory for a class whose new objects come with one reference.
template <class Object>
ClassFactory Factory() {
  return [](REFIID riid, void** ppv) {
    Object* object = Object::Create();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  };
}

}  // namespace

void RegisterMediaServices() {
  // Kadro reports on standard output only; FFmpeg's own notes on damaged
  // input would go to standard error.
  av_log_set_level(AV_LOG_QUIET);
  RegisterClass(CLSID_MediaDet, MediaDetector::Create);
  RegisterClass(CLSID_AMTimeline, Factory<Timeline>());
  RegisterClass(CLSID_RenderEngine, Factory<RenderEngine>());
  RegisterClass(CLSID_CaptureGraphBuilder2, Factory<CaptureGraphBuilder>());
}

}  // namespace host
