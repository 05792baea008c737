// A media file opened with libavformat (mp4, mkv, avi, mov, webm, ts,
// mpg...): its audio and video streams in the file's order, the pictures
// of a video stream upright as its display matrix has them shown. A still
// picture of any format but BMP (JPEG, PNG, TIFF, ...) is one video stream
// whose type is the uncompressed RGB24 DIB it becomes, upright as the
// picture itself says (a photo's orientation). A video of pixels that are
// not square has a VIDEOINFOHEADER2 type, which tells the aspect it is
// shown at.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/detector/opened_media.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "platform/picture/frame_orientation.h"

namespace platform {

class AvMedia final : public OpenedMedia {
 public:
  // A missing file fails with 0x80070002, a file that is no media, or a
  // picture that doesn't decode, with VFW_E_INVALID_FILE_FORMAT.
  static HRESULT Open(const std::string& path, std::unique_ptr<OpenedMedia>* media);

  LONG StreamCount() const override;
  HRESULT StreamMediaType(LONG index, AM_MEDIA_TYPE* type) const override;
  HRESULT BitmapFormat(LONG index, VIDEOINFOHEADER* format) const override;
  // Once per file: the grab stream reads the file alone from then on.
  HRESULT MakeBitmapGrabStream(LONG index, SampleGrabber* grabber, FrameSeeking seeking,
                               std::shared_ptr<GraphStream>* stream) override;

 private:
  // What the caller may ask about a stream, taken when the file is opened,
  // so that no question touches the demuxer while a graph reads it.
  struct Entry {
    int index;
    bool video;
    bool still;
    GUID subtype;
    // Of the picture as shown: the sides swap for a quarter turn.
    VIDEOINFOHEADER format;
    // The aspect it is shown at, where its pixels are not square: the
    // sides times the sample aspect ratio, reduced; 0 : 0 for square ones.
    int aspectX;
    int aspectY;
    Orientation orientation;
    REFERENCE_TIME duration;
  };

  // `still` is the orientation of a still picture, none for other media.
  AvMedia(std::shared_ptr<AVFormatContext> input, std::optional<Orientation> still);
  const Entry* Find(LONG index) const;

  std::shared_ptr<AVFormatContext> input_;
  std::vector<Entry> streams_;
  bool streaming_ = false;
};

}  // namespace platform
