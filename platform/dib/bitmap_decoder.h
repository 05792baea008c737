// BMP pictures that can't be copied as they are: decoded with libavcodec's
// BMP decoder (palettes, run-length data, 16-bit and masked pixels, top-down
// rows), to be converted to a DIB format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/media_types.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class BitmapDecoder {
 public:
  BitmapDecoder() = default;
  BitmapDecoder(const BitmapDecoder&) = delete;
  BitmapDecoder& operator=(const BitmapDecoder&) = delete;

  // Room for a whole file of `size` bytes, reused from call to call; null
  // when there is no memory for it.
  uint8_t* FileBuffer(size_t size);
  // Decodes the `size` bytes last put into FileBuffer; `picture` is valid
  // until the next call.
  HRESULT Decode(size_t size, const AVFrame** picture);

 private:
  HRESULT Open();

  CodecContextPtr codec_;
  PacketPtr packet_;
  FramePtr decoded_;
  BufferPtr file_;
};

}  // namespace platform
