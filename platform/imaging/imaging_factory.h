// The Imaging Component's factory, as far as Kadro uses it: the encoders
// of the picture formats that the frames of an extraction are written in.
// It holds nothing, so one factory serves any number of threads.
#pragma once

#include "host/com_object.h"
#include "media/imaging.h"

namespace platform {

class ImagingFactory final : public host::ComObject<ImagingFactory, IWICImagingFactory> {
 public:
  static ImagingFactory* Create() { return new ImagingFactory; }

  // PNG, TIFF, JPEG, and Kadro's WebP, TGA and PPM; the vendor is not looked at.
  HRESULT CreateEncoder(REFGUID guidContainerFormat, const GUID* pguidVendor, IWICBitmapEncoder** ppIEncoder) override;

 private:
  friend ComObject;
  ImagingFactory() = default;
  ~ImagingFactory() override = default;
};

}  // namespace platform
