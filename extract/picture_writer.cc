/*
 * Encodes one sample into a MemoryStream through an Imaging Component encoder, then hands the
 * finished bytes to WriteFrameFile as a single part. Nothing reaches the disk when the encoding
 * fails. The sample's reference moves from the caller through WritePictureFile into EncodeSample,
 * which drops it midway, and a success code such as S_FALSE from WriteSource is carried to the
 * end.
 */
#include "extract/picture_writer.h"

#include <limits>
#include <utility>

#include "extract/frame_file.h"
#include "extract/memory_stream.h"
#include "host/interface_holder.h"

namespace {

// The frame encoder's options with "ImageQuality" set to quality / 100.
HRESULT WriteQuality(IPropertyBag2* pOptions, LONG quality) {
  PROPBAG2 option{};
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value{};
  // The encoder expects a float from 0 to 1: a quality of 57 goes in as 0.57.
  value.vt = VT_R4;
  value.fltVal = static_cast<FLOAT>(quality) / 100.0f;
  return pOptions->Write(1, &option, &value);
}

// Encodes the sample into `stream`, letting it go once read; S_FALSE as
// WriteSource gives it.
HRESULT EncodeSample(IWICImagingFactory* pFactory, REFGUID container, LONG quality,
                     InterfaceHolder<IMediaSample> sample, MemoryStream* stream) {
  InterfaceHolder<IWICBitmapSource> pSource;
  InterfaceHolder<IWICBitmapEncoder> pEncoder;
  InterfaceHolder<IWICBitmapFrameEncode> pFrame;
  InterfaceHolder<IPropertyBag2> pOptions;
  HRESULT hr = sample->QueryInterface(IID_IWICBitmapSource, pSource.put_void());
  if (SUCCEEDED(hr)) hr = pFactory->CreateEncoder(container, nullptr, pEncoder.put());
  if (SUCCEEDED(hr)) hr = pEncoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = pEncoder->CreateNewFrame(pFrame.put(), quality != 0 ? pOptions.put() : nullptr);
  // An encoder that succeeds but hands out no options can't take the quality, so this fails
  // instead of dropping the setting silently.
  if (SUCCEEDED(hr) && quality != 0) hr = pOptions ? WriteQuality(pOptions.get(), quality) : E_NOINTERFACE;
  // The options are read here, so they must be written before this call; size and pixel format can
  // be set only after it.
  if (SUCCEEDED(hr)) hr = pFrame->Initialize(pOptions.get());
  UINT width = 0;
  UINT height = 0;
  if (SUCCEEDED(hr)) hr = pSource->GetSize(&width, &height);
  if (SUCCEEDED(hr)) hr = pFrame->SetSize(width, height);
  WICPixelFormatGUID format;
  if (SUCCEEDED(hr)) hr = pSource->GetPixelFormat(&format);
  // The encoder answers with the format it writes: 16 bits a channel stay
  // where the format keeps them.
  if (SUCCEEDED(hr)) hr = pFrame->SetPixelFormat(&format);
  if (FAILED(hr)) return hr;
  const HRESULT written = pFrame->WriteSource(pSource.get(), nullptr);
  // pSource is a second reference to the sample's object, so both holders must go before the
  // commits for its allocator to get it back.
  pSource.reset();
  sample.reset();
  if (FAILED(written)) return written;
  hr = pFrame->Commit();
  if (SUCCEEDED(hr)) hr = pEncoder->Commit();
  // `written` is kept apart from hr because the commits' S_OK would overwrite its S_FALSE.
  return FAILED(hr) ? hr : written;
}

}  // namespace

HRESULT WritePictureFile(IWICImagingFactory* pFactory, REFGUID container, LONG quality, LPCSTR fileName,
                         InterfaceHolder<IMediaSample> sample) {
  MemoryStream stream;
  const HRESULT encoded = EncodeSample(pFactory, container, quality, std::move(sample), &stream);
  if (FAILED(encoded)) return encoded;
  const std::vector<BYTE>& bytes = stream.Bytes();
  // FilePart counts its bytes in a DWORD; a larger size would be cut short by the cast below.
  if (bytes.size() > std::numeric_limits<DWORD>::max()) return E_INVALIDARG;
  const FilePart file = {bytes.data(), static_cast<DWORD>(bytes.size())};
  const HRESULT hr = WriteFrameFile(fileName, &file, 1);
  return FAILED(hr) ? hr : encoded;
}
