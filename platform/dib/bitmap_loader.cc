/*
 * Loads one picture file into one DIB frame. Every file is first opened as a BMP; only when that
 * reader reports another format does the path go to the still picture decoder. Decoded pictures of
 * both kinds meet in Convert, which keeps its converter between calls, so a loader carries state
 * and serves one load at a time.
 */
#include "platform/dib/bitmap_loader.h"

#include "host/error_info.h"
#include "platform/decode/still_picture.h"

namespace platform {

HRESULT BitmapLoader::Load(const std::string& path, const DibFormat& format, Fitting fitting, uint8_t* frame) {
  HRESULT hr = file_.Open(path);
  if (SUCCEEDED(hr)) {
    hr = ReadBitmap(format, fitting, frame);
  } else if (file_.OtherFormat()) {
    // Closed here because this branch returns before the common Close below.
    file_.Close();
    return ReadPicture(path, format, fitting, frame);
  }
  file_.Close();
  // The sequence's file that fails is named in the failure's reason.
  if (FAILED(hr) && !file_.Problem().empty()) return host::FailWithDescription(hr, path + ": " + file_.Problem());
  return hr;
}

HRESULT BitmapLoader::ReadBitmap(const DibFormat& format, Fitting fitting, uint8_t* frame) {
  // The matching file's pixels go straight into the caller's frame, and the decoder is not
  // touched.
  if (file_.Header().StoredAs(format)) return file_.ReadPixels(frame, format.ImageSize());
  const size_t size = file_.WholeSize();
  uint8_t* bytes = decoder_.FileBuffer(size);
  if (bytes == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = file_.ReadWhole(bytes);
  const AVFrame* picture = nullptr;
  // Only the size is passed: the bytes already lie in the decoder's own buffer.
  if (SUCCEEDED(hr)) hr = decoder_.Decode(size, &picture);
  return SUCCEEDED(hr) ? Convert(*picture, format, fitting, frame) : hr;
}

HRESULT BitmapLoader::ReadPicture(const std::string& path, const DibFormat& format, Fitting fitting, uint8_t* frame) {
  const HRESULT hr = DecodeStillPicture(path, &picture_);
  if (hr == VFW_E_INVALID_FILE_FORMAT) return host::FailWithDescription(hr, path + ": not a picture that decodes");
  if (FAILED(hr)) return hr;
  const HRESULT converted = Convert(*picture_, format, fitting, frame);
  // The decoded picture is of no use past its frame: its memory goes back
  // for the next picture's decode, on whichever thread that runs.
  av_frame_unref(picture_.get());
  return converted;
}

HRESULT BitmapLoader::Convert(const AVFrame& picture, const DibFormat& format, Fitting fitting, uint8_t* frame) {
  // A converter is tied to one format, so a change of format replaces it. converting_ means
  // something only once converter_ is set, hence the null test first.
  if (converter_ == nullptr || !(converting_ == format)) {
    converter_.reset(new DibConverter(format));
    converting_ = format;
  }
  return converter_->Convert(picture, OrientationOf(DisplayMatrix(picture)), frame, fitting);
}

}  // namespace platform
