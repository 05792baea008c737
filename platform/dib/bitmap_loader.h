// Turns picture files into frames of one DIB format. A BMP file that is
// already a bottom-up uncompressed picture of that size and depth is copied
// as it is; any other BMP is decoded, and a file of any other format that
// libavcodec decodes is read as the ffmpeg command line reads it; both are
// then turned upright where the picture says so, converted and scaled.
#pragma once

#include <memory>
#include <string>

#include "platform/dib/bitmap_decoder.h"
#include "platform/dib/bitmap_file.h"
#include "platform/dib/dib_converter.h"

namespace platform {

class BitmapLoader {
 public:
  // Fills `frame` (format.ImageSize() bytes) with the picture of the file
  // at `path`, fitted to the format's size as `fitting` says; the host's
  // error or VFW_E_INVALID_FILE_FORMAT when it can't.
  HRESULT Load(const std::string& path, const DibFormat& format, Fitting fitting, uint8_t* frame);

 private:
  HRESULT ReadBitmap(const DibFormat& format, Fitting fitting, uint8_t* frame);
  HRESULT ReadPicture(const std::string& path, const DibFormat& format, Fitting fitting, uint8_t* frame);
  HRESULT Convert(const AVFrame& picture, const DibFormat& format, Fitting fitting, uint8_t* frame);

  BitmapFile file_;
  BitmapDecoder decoder_;
  FramePtr picture_;
  std::unique_ptr<DibConverter> converter_;
  DibFormat converting_;
};

}  // namespace platform
