// Turns BMP files into frames of one DIB format. A file that is already a
// bottom-up uncompressed picture of that size and depth is copied as it is;
// any other is decoded and converted.
#pragma once

#include <string>

#include "platform/dib/bitmap_decoder.h"
#include "platform/dib/bitmap_file.h"

namespace host {

class BitmapLoader {
 public:
  // Fills `frame` (format.ImageSize() bytes) with the picture of the file
  // at `path`; the host's error or VFW_E_INVALID_FILE_FORMAT when it can't.
  HRESULT Load(const std::string& path, const DibFormat& format, uint8_t* frame);

 private:
  HRESULT Read(const DibFormat& format, uint8_t* frame);

  BitmapFile file_;
  BitmapDecoder decoder_;
};

}  // namespace host
