/*
 * Converts a decoded frame into a bottom-up DIB by one of three routes. Convert first tries bands
 * of rows, for 4:2:0 frames that need no scaling; other frames are turned whole if need be and go
 * to ConvertUpright. That one either lets the scaler write into the DIB or goes through aligned_
 * and copies the rows. The working frames and scalers are members reused from call to call, so one
 * converter can't serve two threads at once.
 */
#include "platform/dib/dib_converter.h"

#include <algorithm>
#include <cstring>

#include "platform/picture/picture_converter.h"

namespace platform {
namespace {

// The rows converted at a time: an even number, of which a 4000-pixel
// row's pixels in each step (turned, converted) stay within the cache.
constexpr int kBandRows = 16;

// a x b / c to the nearest integer, as av_rescale rounds.
LONG Rescale(LONG a, LONG b, LONG c) { return static_cast<LONG>(av_rescale(a, b, c)); }

}  // namespace

DibConverter::DibConverter(const DibFormat& format)
    : format_(format), pixels_(format.bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24) {}

// A width that is a multiple of 16 makes the row a multiple of 48 bytes, so it has no padding:
// 1280 pixels are 3840 bytes, which is also the stride.
bool DibConverter::WritesStraight(const AVFrame& frame) const {
  // Only the unscaled 4:2:0 converter is known to write exactly the row;
  // the blocks of 16 pixels are whole rows of a DIB at such widths.
  return format_.bitCount == 24 && format_.width % 16 == 0 && frame.width == format_.width &&
         frame.height == format_.height && (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P);
}

bool DibConverter::ConvertsInBands(const AVFrame& frame, const Orientation& orientation) const {
  // libswscale converts 4:2:0 to RGB a pair of rows at a time, each pair
  // from one chroma row, only where the height is even (otherwise through
  // its scaler, which filters the chroma across rows).
  const int width = orientation.transpose ? frame.height : frame.width;
  // The sides are compared as they will be after turning: a 4000x3000 frame to be transposed
  // matches a DIB of 3000x4000.
  const int height = orientation.transpose ? frame.width : frame.height;
  // Upright frames that can be written straight need no bands. A turned frame takes this route
  // only if the orienter handles its own pixel format; otherwise it is converted before it is
  // turned.
  return format_.bitCount == 24 && width == format_.width && height == format_.height && height % 2 == 0 &&
         (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P) &&
         (orientation.Upright() ? !WritesStraight(frame) : FrameOrienter::Turns(frame.format, orientation));
}

HRESULT DibConverter::ConvertBands(const AVFrame& frame, const Orientation& orientation, BYTE* dib) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(format_.Stride());
  const size_t rowBytes = static_cast<size_t>(format_.width) * 3;
  // Room for a whole band even when the last one is shorter. A picture of 50 rows goes in bands
  // from rows 0, 16, 32 and 48, the last with 2 rows.
  HRESULT hr = AllocatePicture(format_.width, kBandRows, pixels_, &aligned_);
  if (SUCCEEDED(hr) && bandView_ == nullptr) {
    bandView_.reset(av_frame_alloc());
    if (bandView_ == nullptr) hr = E_OUTOFMEMORY;
  }
  for (LONG first = 0; SUCCEEDED(hr) && first < format_.height; first += kBandRows) {
    const int rows = std::min<int>(kBandRows, format_.height - first);
    const AVFrame* band = bandView_.get();
    if (orientation.Upright()) {
      // The frame's own rows, read in place.
      bandView_->format = frame.format;
      bandView_->width = frame.width;
      bandView_->height = rows;
      // The scaler sees only the view, so the matrix and range must come along, or the colours
      // would be converted by whatever the view held before.
      bandView_->colorspace = frame.colorspace;
      bandView_->color_range = frame.color_range;
      for (int plane = 0; plane < 3; ++plane) {
        // Chroma has half the rows. As first is a multiple of 16, the halving is exact: the band
        // from row 16 starts at chroma row 8.
        const ptrdiff_t top = plane == 0 ? first : first / 2;
        bandView_->data[plane] = frame.data[plane] + frame.linesize[plane] * top;
        bandView_->linesize[plane] = frame.linesize[plane];
      }
    } else {
      hr = orienter_.OrientRows(frame, orientation, static_cast<int>(first), rows, &band);
      if (FAILED(hr)) break;
    }
    // The shorter last band has a scaler to itself, so bandScaler_ meets the same height every
    // time.
    FrameScaler& scaler = rows == kBandRows ? bandScaler_ : lastBandScaler_;
    hr = scaler.Scale(*band, format_.width, rows, pixels_, aligned_->data, aligned_->linesize);
    if (FAILED(hr)) break;
    CopyRows(dib, 0, first, format_.width, rows);
    for (LONG y = first; y < first + rows; ++y) {
      // Only the padding is left to zero. Picture row y lies at row height - 1 - y in memory: row
      // 48 of 50 is the second from the start.
      BYTE* row = dib + stride * (format_.height - 1 - y);
      std::memset(row + rowBytes, 0, static_cast<size_t>(stride) - rowBytes);
    }
  }
  return hr;
}

// Reads aligned_ from its own row 0, whatever `top` is, which lets a band land anywhere in the
// DIB. Only the pixels are written; margins and padding are left to the caller.
void DibConverter::CopyRows(BYTE* dib, LONG left, LONG top, LONG width, LONG height) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(format_.Stride());
  const size_t pixelBytes = format_.bitCount / 8;
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  for (LONG y = 0; y < height; ++y) {
    BYTE* row = dib + stride * (format_.height - 1 - top - y) + static_cast<ptrdiff_t>(left * pixelBytes);
    std::memcpy(row, aligned_->data[0] + static_cast<ptrdiff_t>(aligned_->linesize[0]) * y, rowBytes);
  }
}

// Expects a frame that needs no more turning. Every successful path leaves the whole DIB written,
// padding included.
HRESULT DibConverter::ConvertUpright(const AVFrame& frame, BYTE* dib, Fitting fitting) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(format_.Stride());
  LONG width = format_.width;
  LONG height = format_.height;
  // A side of zero would be a division by zero in the scaling below, so such a frame skips the
  // fitting.
  if (fitting == Fitting::kPreserveAspect && frame.width > 0 && frame.height > 0) {
    // Each side is worked out as if the other filled the DIB, then limited to it. A 20x40 frame in
    // a 32x20 DIB gets width 20 x 20 / 40 = 10, and height 32 x 40 / 20 = 64, cut to 20. The lower
    // limit of 1 keeps a very thin picture from vanishing.
    width = std::clamp<LONG>(Rescale(format_.height, frame.width, frame.height), 1, format_.width);
    height = std::clamp<LONG>(Rescale(format_.width, frame.height, frame.width), 1, format_.height);
  }
  if (width != format_.width || height != format_.height) {
    HRESULT hr = AllocatePicture(width, height, pixels_, &aligned_);
    if (SUCCEEDED(hr)) hr = scaler_.Scale(frame, width, height, pixels_, aligned_->data, aligned_->linesize);
    if (FAILED(hr)) return hr;
    // Blackens the sides and the padding in one go, so it must come before the copy. In the
    // example above the picture then starts at column (32 - 10) / 2 = 11.
    std::memset(dib, 0, format_.ImageSize());
    CopyRows(dib, (format_.width - width) / 2, (format_.height - height) / 2, width, height);
    return S_OK;
  }
  if (WritesStraight(frame)) {
    // The DIB seen from its last row, which is the picture's top row.
    uint8_t* const planes[4] = {dib + stride * (format_.height - 1), nullptr, nullptr, nullptr};
    // The negative line size makes the scaler step back through memory with each picture row, so
    // no flip is needed afterwards.
    const int linesizes[4] = {static_cast<int>(-stride), 0, 0, 0};
    return scaler_.Scale(frame, format_.width, format_.height, pixels_, planes, linesizes);
  }
  HRESULT hr = AllocatePicture(format_.width, format_.height, pixels_, &aligned_);
  if (SUCCEEDED(hr))
    hr = scaler_.Scale(frame, format_.width, format_.height, pixels_, aligned_->data, aligned_->linesize);
  if (FAILED(hr)) return hr;
  CopyRows(dib, 0, 0, format_.width, format_.height);
  // At 24 bits a row of 642 pixels is 1926 bytes in a stride of 1928, so 2 bytes are zeroed. At 32
  // bits there is no padding and the length is 0.
  const size_t rowBytes = static_cast<size_t>(format_.width) * format_.bitCount / 8;
  for (LONG y = 0; y < format_.height; ++y)
    std::memset(dib + stride * y + rowBytes, 0, static_cast<size_t>(stride) - rowBytes);
  return S_OK;
}

// Converts at the frame's own size, leaving any scaling to ConvertUpright. The result is already
// in the DIB's pixels, so it never counts as 4:2:0 there and goes through aligned_.
HRESULT DibConverter::TurnConverted(const AVFrame& frame, const Orientation& orientation, const AVFrame** upright) {
  HRESULT hr = AllocatePicture(frame.width, frame.height, pixels_, &unturned_);
  if (SUCCEEDED(hr)) {
    hr = unturnedScaler_.Scale(frame, frame.width, frame.height, pixels_, unturned_->data, unturned_->linesize);
  }
  return SUCCEEDED(hr) ? orienter_.Orient(*unturned_, orientation, upright) : hr;
}

HRESULT DibConverter::Convert(const AVFrame& frame, const Orientation& orientation, BYTE* dib, Fitting fitting) {
  // `fitting` isn't passed on: this route requires the turned frame to have the DIB's size, where
  // both fittings give the same picture.
  if (ConvertsInBands(frame, orientation)) return ConvertBands(frame, orientation, dib);
  if (orientation.Upright()) return ConvertUpright(frame, dib, fitting);
  const AVFrame* upright = nullptr;
  const HRESULT hr = FrameOrienter::Turns(frame.format, orientation) ? orienter_.Orient(frame, orientation, &upright)
                                                                     : TurnConverted(frame, orientation, &upright);
  return SUCCEEDED(hr) ? ConvertUpright(*upright, dib, fitting) : hr;
}

}  // namespace platform
