#include "platform/parsers/mpeg_video_packet.h"

#include "platform/parsers/start_code.h"

namespace platform {
namespace {

constexpr uint8_t kPictureStart = 0x00;
constexpr uint8_t kLastSliceStart = 0xaf;
constexpr uint8_t kGroupStart = 0xb8;
constexpr uint8_t kExtensionStart = 0xb5;
constexpr int kPictureCodingExtension = 8;
constexpr int kBPicture = 3;
constexpr int kFramePicture = 3;

}  // namespace

MpegVideoPacket ReadMpegVideo(const uint8_t* data, size_t size) {
  MpegVideoPacket read;
  // The vertical position of the last slice, 0 before the first.
  uint8_t row = 0;
  for (size_t i = FindStartCode(data, size, 0); i < size; i = FindStartCode(data, size, i + 4)) {
    const uint8_t code = data[i + 3];
    if (code == kPictureStart) {
      // A field picture's second field starts at the top again, after a
      // header of its own.
      if (read.headers++ == 0 && i + 5 < size) read.reference = (data[i + 4] << 2) | (data[i + 5] >> 6);
      // picture_coding_type follows the 10 bits of temporal_reference.
      if (i + 5 < size && ((data[i + 5] >> 3) & 7) == kBPicture) ++read.bPictures;
      row = 0;
    } else if (code <= kLastSliceStart) {
      if (code < row) ++read.restarts;
      row = code;
    } else if (code == kGroupStart) {
      read.group = true;
    } else if (code == kExtensionStart && i + 6 < size && (data[i + 4] >> 4) == kPictureCodingExtension) {
      // Its identifier, four f_codes, intra_dc_precision, then picture_structure.
      if ((data[i + 6] & 3) != kFramePicture) ++read.fieldPictures;
    }
  }
  return read;
}

}  // namespace platform
