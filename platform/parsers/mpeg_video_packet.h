// What the start codes of an MPEG-1 or MPEG-2 video packet say of the
// pictures in it: whether a group of pictures starts there, the temporal
// reference of its picture header (the picture's place in display order
// within its group), the pictures' coding types and structures, and slices
// that show a picture whose header was lost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct MpegVideoPacket {
  bool group = false;      // a group of pictures starts in it
  int64_t reference = -1;  // the first picture header's temporal reference
  int headers = 0;
  // Slices that start again above the one before, without a picture
  // header between: a picture whose header was lost.
  int restarts = 0;
  // Of the picture headers: those of B-pictures (which no picture predicts
  // from), and those whose coding extension says a field picture.
  int bPictures = 0;
  int fieldPictures = 0;

  // Whether the packet holds one whole B-frame and nothing else: one B
  // picture coded as a frame, or a pair of B field pictures.
  bool OneBFrame() const {
    return restarts == 0 && bPictures == headers &&
           (fieldPictures == 0 ? headers == 1 : fieldPictures == 2 && headers == 2);
  }
};

MpegVideoPacket ReadMpegVideo(const uint8_t* data, size_t size);

}  // namespace platform
