#include "platform/services.h"

#include "host/com_library.h"
#include "media/identifiers.h"
#include "platform/detector/media_detector.h"
#include "platform/editing/capture_graph_builder.h"
#include "platform/editing/render_engine.h"
#include "platform/editing/timeline.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "platform/imaging/imaging_factory.h"
#include "platform/preview/preview_window.h"

namespace platform {

void RegisterMediaServices() {
  // Kadro reports on standard output only; FFmpeg's own notes on damaged
  // input would go to standard error.
  av_log_set_level(AV_LOG_QUIET);
  host::RegisterClass(CLSID_MediaDet, host::FactoryOf<MediaDetector>());
  host::RegisterClass(CLSID_AMTimeline, host::FactoryOf<Timeline>());
  host::RegisterClass(CLSID_RenderEngine, host::FactoryOf<RenderEngine>(ScreenOpener(OpenPreviewWindow)));
  host::RegisterClass(CLSID_CaptureGraphBuilder2, host::FactoryOf<CaptureGraphBuilder>());
  host::RegisterClass(CLSID_WICImagingFactory, host::FactoryOf<ImagingFactory>());
}

}  // namespace platform
