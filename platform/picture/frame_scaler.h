// Decoded frames converted and scaled as the ffmpeg command line converts
// them on the way to its own output: bicubic, neither SWS_ACCURATE_RND nor
// SWS_FULL_CHR_H_INT, the frame's own matrix (BT.601 where it names none the
// scaler knows) and its own range (the scaler's default for the format where
// it names none). The frames written are to equal its own, byte for byte.
#pragma once

#include "media/media_types.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class FrameScaler {
 public:
  // Writes `source` into the planes of a picture of `width` x `height` in
  // `format`, scaled where the sizes differ. The scaler is made again only
  // when the frames or the picture are unlike the last ones.
  HRESULT Scale(const AVFrame& source, int width, int height, AVPixelFormat format, uint8_t* const planes[],
                const int linesizes[]);

 private:
  HRESULT Prepare(const AVFrame& source, int width, int height, AVPixelFormat format);

  ScalerPtr scaler_;
  // What the scaler was made for.
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int sourceFormat_ = AV_PIX_FMT_NONE;
  int colorspace_ = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range_ = AVCOL_RANGE_UNSPECIFIED;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  int targetFormat_ = AV_PIX_FMT_NONE;
};

}  // namespace platform
