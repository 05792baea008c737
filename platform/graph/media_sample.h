// The sample that the grabber hands to its callback: one decoded frame,
// whose DIB bytes are made only when GetPointer asks for them, on the
// thread that asks, so that frames nobody looks at cost no conversion and
// frames held by several writers are converted side by side. Samples
// belong to an allocator (sample_allocator.h): the last Release gives the
// sample back to it, and the frame with it.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "host/com_object.h"
#include "media/filter_graph.h"
#include "platform/av/ffmpeg.h"
#include "platform/dib/dib_converter.h"

namespace platform {

class SampleAllocator;

class MediaSample final : public host::ComObject<MediaSample, IMediaSample> {
 public:
  // A sample of `allocator`, which deletes it, for DIBs of `format` (RGB24)
  // of frames to be turned as `orientation` says; its DIB is allocated at
  // the first conversion. Null when no frame could be allocated.
  static MediaSample* Create(SampleAllocator* allocator, const DibFormat& format, const Orientation& orientation);
  ~MediaSample() override = default;

  // Takes the decoded frame's data, leaving `frame` empty; a lost frame
  // (IsLostFrame) has no bytes: GetPointer fails for it, with `reason`.
  void Bind(AVFrame* frame, const std::string& reason);
  // Drops the frame, as the sample goes back to its allocator.
  void Unbind();
  // Whether GetPointer was called since the last Bind.
  bool Asked() const { return asked_; }

  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  // The DIB bytes; the buffer is given even when the conversion failed.
  // S_FALSE for a frame decoded from damaged data. The decoded frame is
  // let go once converted.
  HRESULT GetPointer(BYTE** ppBuffer) override;
  LONG GetActualDataLength() override;

 private:
  friend ComObject;
  MediaSample(SampleAllocator* allocator, const DibFormat& format, const Orientation& orientation, FramePtr frame);

  SampleAllocator* const allocator_;
  std::atomic<ULONG> references_{0};
  const LONG size_;
  // Zeroed: black until a frame is converted into it.
  std::unique_ptr<BYTE[]> dib_;
  const Orientation orientation_;
  DibConverter converter_;
  const FramePtr frame_;
  bool lost_ = false;
  bool concealed_ = false;
  std::string reason_;
  bool converted_ = false;
  bool asked_ = false;
  HRESULT conversion_ = S_OK;
};

}  // namespace platform
