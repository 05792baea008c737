// Still pictures in every format that libavcodec decodes (JPEG, PNG, TIFF,
// WebP, TGA, GIF, ...), read with libavformat as the ffmpeg command line
// reads them, and decoded by the one decode loop.
#pragma once

#include <string>

#include "media/media_types.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// True for libavformat's readers of pictures: image2, which knows a picture
// by its name's extension, the *_pipe readers, which know it by its first
// bytes, and GIF's, whose first picture is the still.
bool IsPictureFormat(const AVInputFormat& format);

// Decodes the first picture of the file at `path` into `picture`, which
// keeps the frame's side data (a photo's orientation among them). The
// host's error when the file can't be opened; VFW_E_INVALID_FILE_FORMAT
// when it is no picture or its picture doesn't decode; ERROR_FILE_CORRUPT,
// with a description naming the file, when the decoder told of damage and
// patched over it.
HRESULT DecodeStillPicture(const std::string& path, FramePtr* picture);

}  // namespace platform
