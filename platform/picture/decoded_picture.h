// The platform's own way to a sample's decoded frame: a picture encoder that
// gets a sample (as an IWICBitmapSource) asks it for the frame as the
// decoder made it, to encode the decoder's own planes (JPEG and WebP keep
// its 4:2:0 chroma) instead of RGB made from them.
#pragma once

#include "host/com_base.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "platform/picture/frame_orientation.h"

namespace platform {

extern const IID IID_IHostDecodedPicture;

struct IHostDecodedPicture : IUnknown {
  // The frame, valid while the sample is held and bound to it, and how it
  // is to be turned upright. The result is the sample's GetPointer's: a
  // failure for a frame that damaged data lost (*frame is null then),
  // S_FALSE for one that the decoder made from damaged data.
  virtual HRESULT GetDecodedFrame(const AVFrame** frame, Orientation* orientation) = 0;
};

}  // namespace platform

DECLARE_INTERFACE_ID(platform::IHostDecodedPicture, IUnknown, platform::IID_IHostDecodedPicture);
