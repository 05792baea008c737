// Whether an MPEG-TS file ends inside one of its 188-byte packets (192 in
// a Blu-ray's M2TS, 204 with error-correction bytes), a packet of the
// stream being decoded: the file was cut short, and the demuxer, which
// drops the packet it can't read whole, gives the stream's last picture
// without its end and without a word. Decoders that read a picture's data
// to its end tell of that (H.264); HEVC's decodes what is there as a
// whole picture.
#pragma once

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// For stream `index` of `input`, read from a file that can seek; the
// position of its reading is kept.
bool TransportStreamCut(AVFormatContext& input, int index);

}  // namespace platform
