// The sample that the grabber hands to its callback: one decoded frame,
// whose DIB bytes are made only when GetPointer asks for them, so that
// frames nobody looks at cost no conversion. One sample object serves every
// frame of a stream; its bytes stay valid until the next frame is bound.
// They are allocated when first asked for, so that a stream that declares
// a huge picture and delivers no frame costs no memory for it. The sample is
// also the frame as a picture, for the picture encoders: in 8-bit BGR from
// the DIB, or in 16-bit RGB from a source of more than 8 bits, converted
// when asked for.
#pragma once

#include <memory>
#include <string>

#include "host/com_object.h"
#include "media/filter_graph.h"
#include "media/imaging.h"
#include "platform/av/decoded_picture.h"
#include "platform/av/picture_converter.h"
#include "platform/dib/dib_converter.h"

namespace platform {

class MediaSample final : public host::ComObject<MediaSample, IMediaSample, IWICBitmapSource, IHostDecodedPicture> {
 public:
  // A new sample with one reference, for DIBs of `format` (RGB24) of
  // frames to be turned as `orientation` says.
  static MediaSample* Create(const BITMAPINFOHEADER& format, const Orientation& orientation);

  // The frame that GetPointer converts next; null unbinds it. A lost frame
  // (IsLostFrame) has no bytes: GetPointer fails for it, with `reason`.
  void Bind(const AVFrame* frame, const std::string& reason);
  // A frame whose bytes are made already: GetPointer gives `dib` and the
  // conversion's result.
  void BindConverted(const AVFrame* frame, BYTE* dib, HRESULT conversion);
  // Whether GetPointer was called since the last Bind.
  bool Asked() const { return asked_; }

  // The DIB bytes; the buffer is given even when the conversion failed.
  // S_FALSE for a frame decoded from damaged data; E_OUTOFMEMORY, with a
  // null buffer and a reason, when there is no memory for it.
  HRESULT GetPointer(BYTE** ppBuffer) override;
  LONG GetActualDataLength() override;

  // IWICBitmapSource: the DIB's size; 48bppRGB for a frame of more than 8
  // bits, else 24bppBGR. CopyPixels gives only that format.
  HRESULT GetSize(UINT* puiWidth, UINT* puiHeight) override;
  HRESULT GetPixelFormat(WICPixelFormatGUID* pPixelFormat) override;
  HRESULT CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize, BYTE* pbBuffer) override;

  HRESULT GetDecodedFrame(const AVFrame** frame, Orientation* orientation) override;

 private:
  friend ComObject;
  MediaSample(const DibFormat& format, const Orientation& orientation);
  ~MediaSample() override = default;

  bool Deep() const;
  // The frame's status as GetPointer gives it, without its bytes.
  HRESULT FrameStatus();

  const DibFormat format_;
  // Zeroed: black until a frame is converted into it. Null until asked for.
  std::unique_ptr<BYTE[]> dib_;
  const Orientation orientation_;
  DibConverter converter_;
  PictureConverter deepConverter_;
  const AVFrame* frame_ = nullptr;
  // Where GetPointer's bytes are: dib_ (when null), or a buffer converted
  // ahead.
  BYTE* bytes_ = nullptr;
  bool lost_ = false;
  std::string reason_;
  bool converted_ = false;
  bool asked_ = false;
  HRESULT conversion_ = S_OK;
};

}  // namespace platform
