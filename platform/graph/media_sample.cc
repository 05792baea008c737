#include "platform/graph/media_sample.h"

#include <new>

#include "host/error_info.h"
#include "platform/av/frame_ledger.h"
#include "platform/graph/sample_allocator.h"

namespace platform {

MediaSample* MediaSample::Create(SampleAllocator* allocator, const DibFormat& format, const Orientation& orientation) {
  FramePtr frame(av_frame_alloc());
  if (frame == nullptr) return nullptr;
  return new (std::nothrow) MediaSample(allocator, format, orientation, std::move(frame));
}

MediaSample::MediaSample(SampleAllocator* allocator, const DibFormat& format, const Orientation& orientation,
                         FramePtr frame)
    : allocator_(allocator),
      size_(static_cast<LONG>(format.ImageSize())),
      orientation_(orientation),
      converter_(format),
      frame_(std::move(frame)) {}

void MediaSample::Bind(AVFrame* frame, const std::string& reason) {
  av_frame_unref(frame_.get());
  lost_ = IsLostFrame(*frame);
  if (!lost_) {
    concealed_ = (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame->decode_error_flags != 0;
    av_frame_move_ref(frame_.get(), frame);
  }
  reason_ = lost_ ? reason : std::string();
  converted_ = false;
  asked_ = false;
  conversion_ = S_OK;
}

void MediaSample::Unbind() {
  av_frame_unref(frame_.get());
  reason_.clear();
  lost_ = false;
  concealed_ = false;
  converted_ = false;
  conversion_ = S_OK;
}

ULONG MediaSample::Release() {
  const ULONG left = --references_;
  if (left == 0) allocator_->ReleaseBuffer(this);
  return left;
}

HRESULT MediaSample::GetPointer(BYTE** ppBuffer) {
  if (ppBuffer == nullptr) return E_POINTER;
  asked_ = true;
  if (dib_ == nullptr) {
    dib_.reset(new (std::nothrow) BYTE[size_]());
    if (dib_ == nullptr) {
      *ppBuffer = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  *ppBuffer = dib_.get();
  if (lost_) return host::FailWithDescription(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), reason_);
  if (!converted_) {
    conversion_ = frame_->buf[0] != nullptr ? converter_.Convert(*frame_, orientation_, dib_.get()) : S_OK;
    converted_ = true;
    av_frame_unref(frame_.get());
  }
  return SUCCEEDED(conversion_) && concealed_ ? S_FALSE : conversion_;
}

LONG MediaSample::GetActualDataLength() { return size_; }

}  // namespace platform
