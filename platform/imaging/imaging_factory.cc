/*
 * Turns a container GUID into a codec and returns a new encoder for it; the out pointer is nulled
 * first, so an unknown container leaves null there.
 */
#include "platform/imaging/imaging_factory.h"

#include "platform/imaging/bitmap_encoder.h"

namespace platform {

HRESULT ImagingFactory::CreateEncoder(REFGUID guidContainerFormat, const GUID*, IWICBitmapEncoder** ppIEncoder) {
  if (ppIEncoder == nullptr) return E_INVALIDARG;
  *ppIEncoder = nullptr;
  PictureCodec codec;
  if (!PictureCodecOf(guidContainerFormat, &codec)) return WINCODEC_ERR_COMPONENTNOTFOUND;
  *ppIEncoder = BitmapEncoder::Create(codec);
  return S_OK;
}

}  // namespace platform
