/*
 * Turns a decoded frame upright, then brings it to the size and pixel format asked for, skipping
 * each step that isn't needed. The picture handed out is borrowed: it may be the input frame
 * itself, the orienter's picture or converted_, so it must not be freed by the caller or used
 * after its owner changes it.
 */
#include "platform/av/picture_converter.h"

#include "platform/av/av_error.h"

namespace platform {

HRESULT AllocatePicture(int width, int height, AVPixelFormat format, FramePtr* frame) {
  if (*frame != nullptr && (*frame)->width == width && (*frame)->height == height && (*frame)->format == format)
    return S_OK;
  // Built apart from *frame, so a failure leaves the caller's old picture in place.
  FramePtr made(av_frame_alloc());
  if (made == nullptr) return E_OUTOFMEMORY;
  made->format = format;
  made->width = width;
  made->height = height;
  const int error = av_frame_get_buffer(made.get(), 0);
  if (error < 0) return HResultFromAVError(error);
  *frame = std::move(made);
  return S_OK;
}

HRESULT PictureConverter::Convert(const AVFrame& frame, const Orientation& orientation, int width, int height,
                                  AVPixelFormat format, const AVFrame** picture) {
  const AVFrame* upright = &frame;
  HRESULT hr = S_OK;
  if (!orientation.Upright()) {
    if (FrameOrienter::Turns(frame.format, orientation)) {
      hr = orienter_.Orient(frame, orientation, &upright);
    } else {
      // The orienter can't turn this format, so the frame is converted first. It keeps its own
      // size here, since width and height describe the picture after turning.
      hr = AllocatePicture(frame.width, frame.height, format, &unturned_);
      if (SUCCEEDED(hr))
        hr = unturnedScaler_.Scale(frame, frame.width, frame.height, format, unturned_->data, unturned_->linesize);
      if (SUCCEEDED(hr)) hr = orienter_.Orient(*unturned_, orientation, &upright);
    }
    if (FAILED(hr)) return hr;
  }
  // Compared after turning, because orienting may already have given the wanted format and size.
  if (upright->format == format && upright->width == width && upright->height == height) {
    *picture = upright;
    return S_OK;
  }
  hr = AllocatePicture(width, height, format, &converted_);
  // A picture converted before may still be held by reference.
  if (SUCCEEDED(hr)) hr = HResultFromAVError(av_frame_make_writable(converted_.get()));
  if (SUCCEEDED(hr)) hr = scaler_.Scale(*upright, width, height, format, converted_->data, converted_->linesize);
  if (FAILED(hr)) return hr;
  *picture = converted_.get();
  return S_OK;
}

}  // namespace platform
