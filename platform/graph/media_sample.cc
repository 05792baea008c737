/*
 * Holds one decoded frame with its times and condition, and makes pictures from it on demand. Bind
 * takes the frame over, and the last Release hands the sample to its allocator instead of deleting
 * it. GetPointer converts to a DIB once and then lets the decoded frame go. CopyPixels reads that
 * DIB for 8-bit sources but converts deeper ones from the decoded frame, so for those it has to
 * come before GetPointer, as GetDecodedFrame does for any source.
 */
#include "platform/graph/media_sample.h"

#include <cstring>
#include <new>
#include <string>

#include "host/error_info.h"
#include "platform/ffmpeg/lost_frame.h"
#include "platform/graph/sample_allocator.h"

namespace platform {

MediaSample* MediaSample::Create(SampleAllocator* allocator, const DibFormat& format, const Orientation& orientation) {
  FramePtr frame(av_frame_alloc());
  if (frame == nullptr) return nullptr;
  // Null on either failed allocation, without an exception. The DIB is not allocated here but by
  // the first GetPointer.
  return new (std::nothrow) MediaSample(allocator, format, orientation, std::move(frame));
}

MediaSample::MediaSample(SampleAllocator* allocator, const DibFormat& format, const Orientation& orientation,
                         FramePtr frame)
    : allocator_(allocator), format_(format), orientation_(orientation), converter_(format), frame_(std::move(frame)) {}

void MediaSample::Bind(AVFrame* frame, const std::string& reason, double time, AVRational timeBase) {
  // av_frame_move_ref needs an empty destination, or the buffers held there would leak.
  Unbind();
  // Seconds to 100 ns units: 0.04 becomes 400000. A NaN or infinite time leaves time_ unset, and
  // GetTime then fails.
  if (std::isfinite(time)) time_ = std::llround(time * 1e7);
  if (frame->pts != AV_NOPTS_VALUE && timeBase.num > 0) {
    // Rounded to the nearest unit: pts 3003 at 1/90000 becomes 333667.
    streamTime_ = av_rescale_q(frame->pts, timeBase, AVRational{1, 10000000});
  }
  // The checks and times read `frame` before the move below, which resets it. A lost frame is not
  // moved and stays with the caller.
  lost_ = IsLostFrame(*frame);
  key_ = !lost_ && IsKeyFrame(*frame);
  if (!lost_) {
    concealed_ = (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame->decode_error_flags != 0;
    const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    // Judged by the first component: 10 bits per channel is deep, 8 is not.
    deep_ = pixels != nullptr && pixels->comp[0].depth > 8;
    av_frame_move_ref(frame_.get(), frame);
  }
  reason_ = lost_ ? reason : std::string();
}

void MediaSample::Unbind() {
  // dib_ is kept, so the next frame reuses its buffer.
  av_frame_unref(frame_.get());
  lost_ = false;
  concealed_ = false;
  deep_ = false;
  key_ = false;
  time_.reset();
  streamTime_.reset();
  reason_.clear();
  converted_ = false;
  asked_ = false;
  conversion_ = S_OK;
}

HRESULT MediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
  if (pTimeStart == nullptr || pTimeEnd == nullptr) return E_POINTER;
  if (!time_) return VFW_E_SAMPLE_TIME_NOT_SET;
  *pTimeStart = *time_;
  *pTimeEnd = *time_;
  // A success code other than S_OK: the start is valid, and the end merely repeats it.
  return VFW_S_NO_STOP_TIME;
}

HRESULT MediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
  if (pTimeStart == nullptr || pTimeEnd == nullptr) return E_POINTER;
  if (!streamTime_) return VFW_E_MEDIA_TIME_NOT_SET;
  *pTimeStart = *streamTime_;
  *pTimeEnd = *streamTime_;
  return S_OK;
}

ULONG MediaSample::Release() {
  const ULONG left = --references_;
  // The allocator may hand the sample out again from here on, so only the local count is used
  // afterwards.
  if (left == 0) allocator_->ReleaseBuffer(this);
  return left;
}

HRESULT MediaSample::FrameStatus() {
  if (lost_) return host::FailWithDescription(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), reason_);
  // S_FALSE marks a picture that was decoded with errors but can still be used.
  return concealed_ ? S_FALSE : S_OK;
}

HRESULT MediaSample::GetPointer(BYTE** ppBuffer) {
  if (ppBuffer == nullptr) return E_POINTER;
  asked_ = true;
  // A lost frame has no bytes to make room for.
  if (lost_) {
    *ppBuffer = dib_.get();
    return host::FailWithDescription(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), reason_);
  }
  // The trailing parentheses zero a new buffer, which makes it black when no frame is bound.
  if (dib_ == nullptr) dib_.reset(new (std::nothrow) BYTE[format_.ImageSize()]());
  if (dib_ == nullptr) {
    *ppBuffer = nullptr;
    return host::FailWithDescription(E_OUTOFMEMORY, "not enough memory for a picture of " +
                                                        std::to_string(format_.width) + " x " +
                                                        std::to_string(format_.height) + " pixels");
  }
  *ppBuffer = dib_.get();
  if (!converted_) {
    // Unbound, the bytes are black. The decoded frame is let go once
    // converted: a writer holding the sample holds only its DIB.
    if (Bound()) conversion_ = converter_.Convert(*frame_, orientation_, dib_.get());
    // Set even when the conversion failed: later calls return the stored conversion_ instead of
    // converting again from a frame that is gone.
    converted_ = true;
    av_frame_unref(frame_.get());
  }
  return FAILED(conversion_) ? conversion_ : FrameStatus();
}

LONG MediaSample::GetActualDataLength() { return static_cast<LONG>(format_.ImageSize()); }

HRESULT MediaSample::GetSize(UINT* puiWidth, UINT* puiHeight) {
  if (puiWidth == nullptr || puiHeight == nullptr) return E_INVALIDARG;
  *puiWidth = static_cast<UINT>(format_.width);
  *puiHeight = static_cast<UINT>(format_.height);
  return S_OK;
}

HRESULT MediaSample::GetPixelFormat(WICPixelFormatGUID* pPixelFormat) {
  if (pPixelFormat == nullptr) return E_INVALIDARG;
  *pPixelFormat = deep_ ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppBGR;
  return S_OK;
}

HRESULT MediaSample::CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize, BYTE* pbBuffer) {
  const WICRect rect = prc != nullptr ? *prc : WICRect{0, 0, format_.width, format_.height};
  // Widths are compared by subtraction because X + Width could overflow an int; X and Y are known
  // not to be negative by then.
  if (pbBuffer == nullptr || rect.X < 0 || rect.Y < 0 || rect.Width <= 0 || rect.Height <= 0 ||
      rect.Width > format_.width - rect.X || rect.Height > format_.height - rect.Y) {
    return E_INVALIDARG;
  }
  const bool deep = deep_;
  const size_t rowBytes = static_cast<size_t>(rect.Width) * (deep ? 6 : 3);
  // The last row needs no padding: 10 x 4 pixels at 3 bytes with a stride of 32 take 32 * 3 + 30 =
  // 126 bytes.
  if (cbStride < rowBytes || cbBufferSize < size_t{cbStride} * static_cast<size_t>(rect.Height - 1) + rowBytes) {
    return E_INVALIDARG;
  }
  const BYTE* top = nullptr;
  ptrdiff_t step = 0;
  HRESULT hr = S_OK;
  if (!deep) {
    // The DIB's rows run bottom-up.
    BYTE* dib = nullptr;
    hr = GetPointer(&dib);
    if (SUCCEEDED(hr)) {
      step = -static_cast<ptrdiff_t>(format_.Stride());
      // The top row lies last in memory and step is negative: with a stride of 12 and 3 rows, top
      // is at byte 24, and the rows below it at 12 and 0.
      top = dib + static_cast<ptrdiff_t>(format_.Stride()) * (format_.height - 1) + ptrdiff_t{rect.X} * 3;
    }
  } else {
    // The decoded frame is gone once the DIB was made from it.
    hr = Bound() ? FrameStatus() : E_UNEXPECTED;
    const AVFrame* picture = nullptr;
    // Channels of 16 bits, little-endian, as the Imaging Component lays them out.
    if (SUCCEEDED(hr)) {
      // Kept apart from hr so that a successful conversion does not overwrite the S_FALSE of a
      // concealed frame.
      const HRESULT converted =
          deepConverter_.Convert(*frame_, orientation_, format_.width, format_.height, AV_PIX_FMT_RGB48LE, &picture);
      if (FAILED(converted)) hr = converted;
    }
    if (SUCCEEDED(hr)) {
      // These rows run top-down, so the step is the converter's own line size.
      step = picture->linesize[0];
      top = picture->data[0] + ptrdiff_t{rect.X} * 6;
    }
  }
  if (FAILED(hr)) return hr;
  for (INT y = 0; y < rect.Height; ++y)
    std::memcpy(pbBuffer + size_t{cbStride} * static_cast<size_t>(y), top + step * (rect.Y + y), rowBytes);
  return hr;
}

HRESULT MediaSample::GetDecodedFrame(const AVFrame** frame, Orientation* orientation) {
  if (frame == nullptr || orientation == nullptr) return E_POINTER;
  *frame = nullptr;
  // A damaged frame is still handed out, with S_FALSE. The pointer is borrowed: GetPointer, Bind
  // or Unbind empties the frame behind it.
  const HRESULT hr = FrameStatus();
  if (FAILED(hr)) return hr;
  if (!Bound()) return E_UNEXPECTED;
  *frame = frame_.get();
  *orientation = orientation_;
  return hr;
}

}  // namespace platform
