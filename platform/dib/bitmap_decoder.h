// BMP pictures that can't be copied as they are: decoded with libavcodec's
// BMP decoder (palettes, run-length data, 16-bit and masked pixels, top-down
// rows) and converted and scaled to a DIB format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/av/ffmpeg.h"
#include "platform/dib/dib_format.h"

namespace host {

class BitmapDecoder {
 public:
  BitmapDecoder() = default;
  BitmapDecoder(const BitmapDecoder&) = delete;
  BitmapDecoder& operator=(const BitmapDecoder&) = delete;
  ~BitmapDecoder();

  // Room for a whole file of `size` bytes, reused from call to call; null
  // when there is no memory for it.
  uint8_t* FileBuffer(size_t size);
  // Decodes the `size` bytes last put into FileBuffer and writes the picture
  // into `frame` in `format`: bottom-up rows, each padded to 4 bytes.
  HRESULT Decode(size_t size, const DibFormat& format, uint8_t* frame);

 private:
  HRESULT Open();

  CodecContextPtr codec_;
  PacketPtr packet_;
  FramePtr decoded_;
  FramePtr converted_;
  ScalerPtr scaler_;
  AVBufferRef* file_ = nullptr;
};

}  // namespace host
