// The sample that the grabber hands to its callback: one decoded frame,
// whose DIB bytes are made only when GetPointer asks for them, on the
// thread that asks, so that frames nobody looks at cost no conversion and
// frames held by several writers are converted side by side. The DIB is
// allocated when first asked for, so that a stream that declares a huge
// picture and delivers no frame costs no memory for it. Samples belong to
// an allocator (sample_allocator.h): the last Release gives the sample
// back to it, and lets the frame go. The sample is also the frame as a
// picture, for the picture encoders: in 8-bit BGR from the DIB, or in
// 16-bit RGB from a source of more than 8 bits, converted when asked for.
#pragma once

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "host/com_object.h"
#include "media/filter_graph.h"
#include "media/imaging.h"
#include "platform/dib/dib_converter.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "platform/picture/decoded_picture.h"
#include "platform/picture/picture_converter.h"

namespace platform {

class SampleAllocator;

class MediaSample final : public host::ComObject<MediaSample, IMediaSample, IWICBitmapSource, IHostDecodedPicture> {
 public:
  // A sample of `allocator`, which deletes it, for DIBs of `format` (RGB24)
  // of frames to be turned as `orientation` says. Null when no frame could
  // be allocated.
  static MediaSample* Create(SampleAllocator* allocator, const DibFormat& format, const Orientation& orientation);
  ~MediaSample() override = default;

  // Takes the decoded frame's data, leaving `frame` empty; a lost frame
  // (IsLostFrame) has no bytes: GetPointer fails for it, with `reason`.
  // `time` is the frame's from the video's first frame, in seconds, for
  // GetTime (NaN: none); the frame's own timestamp counts in `timeBase`,
  // for GetMediaTime (none without a time base).
  void Bind(AVFrame* frame, const std::string& reason, double time = std::nan(""), AVRational timeBase = {0, 1});
  // Lets the frame go, as the sample goes back to its allocator.
  void Unbind();
  // Whether GetPointer was called since the last Bind.
  bool Asked() const { return asked_; }

  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  // The DIB bytes; the buffer is given even when the conversion failed.
  // S_FALSE for a frame decoded from damaged data; E_OUTOFMEMORY, with a
  // null buffer and a reason, when there is no memory for it.
  HRESULT GetPointer(BYTE** ppBuffer) override;
  HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  HRESULT IsSyncPoint() override { return key_ ? S_OK : S_FALSE; }
  LONG GetActualDataLength() override;
  HRESULT GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

  // IWICBitmapSource: the DIB's size; 48bppRGB for a frame of more than 8
  // bits, else 24bppBGR. CopyPixels gives only that format. GetPointer
  // lets the decoded frame go: after it, CopyPixels in 48bppRGB and
  // GetDecodedFrame fail with E_UNEXPECTED.
  HRESULT GetSize(UINT* puiWidth, UINT* puiHeight) override;
  HRESULT GetPixelFormat(WICPixelFormatGUID* pPixelFormat) override;
  HRESULT CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize, BYTE* pbBuffer) override;

  HRESULT GetDecodedFrame(const AVFrame** frame, Orientation* orientation) override;

 private:
  friend ComObject;
  MediaSample(SampleAllocator* allocator, const DibFormat& format, const Orientation& orientation, FramePtr frame);

  bool Bound() const { return frame_->buf[0] != nullptr; }
  // The frame's status as GetPointer gives it, without its bytes.
  HRESULT FrameStatus();

  SampleAllocator* const allocator_;
  std::atomic<ULONG> references_{0};
  const DibFormat format_;
  // Zeroed: black until a frame is converted into it. Null until asked for.
  std::unique_ptr<BYTE[]> dib_;
  const Orientation orientation_;
  DibConverter converter_;
  PictureConverter deepConverter_;
  // The sample's own frame, holding the decoded data while bound.
  const FramePtr frame_;
  // Of the frame bound last, kept after the frame is let go.
  bool lost_ = false;
  bool concealed_ = false;
  bool deep_ = false;
  bool key_ = false;
  // In 100 ns units; none where not known.
  std::optional<REFERENCE_TIME> time_;
  std::optional<LONGLONG> streamTime_;
  std::string reason_;
  bool converted_ = false;
  bool asked_ = false;
  HRESULT conversion_ = S_OK;
};

}  // namespace platform
