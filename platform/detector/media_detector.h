// The media detector: opens a file, tells its streams and their types, and
// in bitmap-grab mode owns the graph that feeds the current stream to a
// sample grabber. Its last Release shuts the graph down and joins its thread.
#pragma once

#include <memory>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "media/editing_services.h"
#include "platform/detector/opened_media.h"
#include "platform/graph/filter_graph.h"
#include "platform/graph/sample_grabber.h"

namespace platform {

class MediaDetector final : public host::ComObject<MediaDetector, IMediaDet> {
 public:
  // `seeking`: how its graphs reach a range of frames.
  static MediaDetector* Create(FrameSeeking seeking = FrameSeeking::kKeyframe) { return new MediaDetector(seeking); }

  HRESULT get_OutputStreams(LONG* pVal) override;
  HRESULT put_CurrentStream(LONG newVal) override;
  HRESULT put_Filename(BSTR newVal) override;
  HRESULT get_StreamMediaType(AM_MEDIA_TYPE* pVal) override;
  HRESULT GetSampleGrabber(ISampleGrabber** ppVal) override;
  // Builds the graph once; entering again for the same stream keeps it.
  HRESULT EnterBitmapGrabMode(double SeekTime) override;

 private:
  friend ComObject;
  explicit MediaDetector(FrameSeeking seeking) : seeking_(seeking) {}
  ~MediaDetector() override { Close(); }

  // Stops the graph, joins its thread and lets it go.
  void DropGraph();
  // Drops the graph, then the file.
  void Close();

  const FrameSeeking seeking_;
  std::unique_ptr<OpenedMedia> media_;
  LONG current_ = 0;
  InterfaceHolder<FilterGraph> graph_;
  InterfaceHolder<SampleGrabber> grabber_;
  LONG grabbed_ = -1;
};

}  // namespace platform
