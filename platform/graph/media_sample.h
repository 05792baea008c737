// The sample that the grabber hands to its callback: one decoded frame,
// whose DIB bytes are made only when GetPointer asks for them, so that
// frames nobody looks at cost no conversion. One sample object serves every
// frame of a stream; its bytes stay valid until the next frame is bound.
#pragma once

#include <memory>

#include "media/filter_graph.h"
#include "platform/dib/dib_converter.h"
#include "platform/host/com_object.h"

namespace host {

class MediaSample final : public ComObject<MediaSample, IMediaSample> {
 public:
  // A new sample with one reference, for DIBs of `format` (RGB24) of
  // frames to be turned as `orientation` says.
  static MediaSample* Create(const BITMAPINFOHEADER& format, const Orientation& orientation);

  // The frame that GetPointer converts next; null unbinds it.
  void Bind(const AVFrame* frame);

  // The DIB bytes; the buffer is given even when the conversion failed.
  HRESULT GetPointer(BYTE** ppBuffer) override;
  LONG GetActualDataLength() override;

 private:
  friend ComObject;
  MediaSample(const DibFormat& format, const Orientation& orientation);
  ~MediaSample() override = default;

  const LONG size_;
  // Zeroed: black until a frame is converted into it.
  const std::unique_ptr<BYTE[]> dib_;
  const Orientation orientation_;
  DibConverter converter_;
  const AVFrame* frame_ = nullptr;
  bool converted_ = false;
  HRESULT conversion_ = S_OK;
};

}  // namespace host
