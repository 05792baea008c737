// A source that the media detector has opened: its streams, their media
// types, and the work of a bitmap-grab graph over one of them. Each kind of
// source is one implementation; the detector picks it in put_Filename.
#pragma once

#include <memory>

#include "media/media_types.h"
#include "platform/decode/keyframe_seek.h"
#include "platform/graph/filter_graph.h"
#include "platform/graph/sample_grabber.h"

namespace platform {

class OpenedMedia {
 public:
  virtual ~OpenedMedia() = default;

  virtual LONG StreamCount() const = 0;
  // The type of stream `index` (0 to StreamCount() - 1), its format block
  // in task memory.
  virtual HRESULT StreamMediaType(LONG index, AM_MEDIA_TYPE* type) const = 0;
  // The RGB24 DIB format that a bitmap grab of stream `index` delivers;
  // fails for a stream that has no pictures.
  virtual HRESULT BitmapFormat(LONG index, VIDEOINFOHEADER* format) const = 0;
  // The graph's work for a bitmap grab of stream `index`: every frame, in
  // BitmapFormat's format, to `grabber`; a range of frames reached as
  // `seeking` says.
  virtual HRESULT MakeBitmapGrabStream(LONG index, SampleGrabber* grabber, FrameSeeking seeking,
                                       std::shared_ptr<GraphStream>* stream) = 0;
};

}  // namespace platform
