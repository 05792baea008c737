// A BMP file opened by the media detector: one video stream whose type is
// the uncompressed DIB that the picture becomes (RGB32 for a 32-bit file,
// RGB24 for every other depth, bottom-up), taken from the file's own
// headers. FFmpeg reports every palettised depth as one and a top-down
// file like any other, so it is not asked.
#pragma once

#include <memory>
#include <string>

#include "platform/detector/opened_media.h"
#include "platform/dib/bitmap_file.h"

namespace platform {

class BitmapMedia final : public OpenedMedia {
 public:
  // True when the file starts as a BMP does: it is then opened here, and
  // a damaged header is refused rather than left to libavformat.
  static bool Recognizes(const std::string& path);
  // The host's error when the file can't be read; VFW_E_INVALID_FILE_FORMAT
  // for a damaged header, a zero or absurd size.
  static HRESULT Open(const std::string& path, std::unique_ptr<OpenedMedia>* media);

  LONG StreamCount() const override { return 1; }
  HRESULT StreamMediaType(LONG index, AM_MEDIA_TYPE* type) const override;
  HRESULT BitmapFormat(LONG index, VIDEOINFOHEADER* format) const override;
  // A bitmap grab of the picture is libavformat's, as for any other file.
  HRESULT MakeBitmapGrabStream(LONG index, SampleGrabber* grabber, FrameSeeking seeking,
                               std::shared_ptr<GraphStream>* stream) override;

 private:
  BitmapMedia(std::string path, const BitmapHeader& header) : path_(std::move(path)), header_(header) {}

  const std::string path_;
  const BitmapHeader header_;
  std::unique_ptr<OpenedMedia> grabbed_;
};

}  // namespace platform
