#include "platform/dib/bitmap_loader.h"

namespace host {

HRESULT BitmapLoader::Load(const std::string& path, const DibFormat& format, uint8_t* frame) {
  HRESULT hr = file_.Open(path);
  if (SUCCEEDED(hr)) hr = Read(format, frame);
  file_.Close();
  return hr;
}

HRESULT BitmapLoader::Read(const DibFormat& format, uint8_t* frame) {
  if (file_.Header().StoredAs(format)) return file_.ReadPixels(frame, format.ImageSize());
  const size_t size = file_.WholeSize();
  uint8_t* bytes = decoder_.FileBuffer(size);
  if (bytes == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = file_.ReadWhole(bytes);
  return FAILED(hr) ? hr : decoder_.Decode(size, format, frame);
}

}  // namespace host
