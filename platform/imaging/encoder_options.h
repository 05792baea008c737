// The options of one frame encoder, as CreateNewFrame gives them: for JPEG
// and WebP the quality ("ImageQuality", a VT_R4 from 0.0 to 1.0); the other
// formats take none.
#pragma once

#include "host/com_object.h"
#include "media/imaging.h"
#include "platform/imaging/picture_codec.h"

namespace platform {

class EncoderOptions final : public host::ComObject<EncoderOptions, IPropertyBag2> {
 public:
  static EncoderOptions* Create(PictureCodec codec) { return new EncoderOptions(codec); }
  // The options behind `unknown`, without a reference; null for anything
  // that is not this host's encoder options.
  static EncoderOptions* From(IUnknown* unknown);

  // All or nothing: an option that the format doesn't take, or a value of
  // another type or out of its range, is E_INVALIDARG and nothing is set.
  HRESULT Write(ULONG cProperties, PROPBAG2* pPropBag, VARIANT* pvarValue) override;

  // 1 to 100 (ImageQuality x 100, to the nearest, at least 1); 0 until
  // written.
  int Quality() const { return quality_; }

 private:
  friend ComObject;
  explicit EncoderOptions(PictureCodec codec) : codec_(codec) {}
  ~EncoderOptions() override = default;

  void* FindInterface(REFIID riid);

  const PictureCodec codec_;
  int quality_ = 0;
};

}  // namespace platform
