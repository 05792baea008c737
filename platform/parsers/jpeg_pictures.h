// How many JPEG pictures a packet of Motion JPEG holds. A raw Motion JPEG
// stream has no timestamps: libavformat's parser cuts it at each picture's
// start, and numbers the packets by their count. A picture whose start is
// damaged rides, without a word, in the packet before it, whose picture
// the decoder decodes alone: the picture's own frame header is still
// there to count it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The frame headers (SOFn) met walking the marker segments of `data`; one
// in entropy-coded data or damage found byte by byte is not counted.
int JpegPictures(const uint8_t* data, size_t size);

}  // namespace platform
