// H.264's frame numbers over any bytes: the parameter sets of the whole
// input as extradata, then a packet from each slice with a 4-byte start
// code to the next: every read inside the bytes, and a count of lost
// pictures either unknown or one that a frame number can skip.
#include <cstdlib>

#include "platform/parsers/h264_frame_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::H264FrameNumbers numbers;
  numbers.ReadParameterSets(data, size);
  size_t start = 0;
  for (size_t i = 1; i <= size; ++i) {
    const bool cut = i == size || (i + 4 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 &&
                                   data[i + 3] == 1 && ((data[i + 4] & 0x1f) == 1 || (data[i + 4] & 0x1f) == 5));
    if (!cut) continue;
    const platform::H264FrameNumbers::Picture picture = numbers.Read(data + start, i - start);
    if (picture.lost < -1 || picture.lost >= (int64_t{1} << 16)) std::abort();
    start = i;
  }
  return 0;
}
