#include "platform/services.h"

#include "media/identifiers.h"
#include "platform/av/ffmpeg.h"
#include "platform/editing/capture_graph_builder.h"
#include "platform/editing/render_engine.h"
#include "platform/editing/timeline.h"
#include "platform/graph/media_detector.h"
#include "host/com_library.h"
#include "platform/preview/preview_window.h"

namespace host {

void RegisterMediaServices() {
  // Kadro reports on standard output only; FFmpeg's own notes on damaged
  // input would go to standard error.
  av_log_set_level(AV_LOG_QUIET);
  RegisterClass(CLSID_MediaDet, FactoryOf<MediaDetector>());
  RegisterClass(CLSID_AMTimeline, FactoryOf<Timeline>());
  RegisterClass(CLSID_RenderEngine, FactoryOf<RenderEngine>(ScreenOpener(OpenPreviewWindow)));
  RegisterClass(CLSID_CaptureGraphBuilder2, FactoryOf<CaptureGraphBuilder>());
}

}  // namespace host
