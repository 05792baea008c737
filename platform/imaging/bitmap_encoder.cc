#include "platform/imaging/bitmap_encoder.h"

#include <algorithm>
#include <utility>

#include "platform/ffmpeg/av_error.h"
#include "platform/imaging/codec_writer.h"
#include "platform/imaging/encoder_options.h"
#include "platform/imaging/jpeg_writer.h"
#include "platform/imaging/png_writer.h"
#include "platform/picture/decoded_picture.h"

namespace platform {
namespace {

// JPEG's planes are full range as the command line writes them; WebP's are
// the decoder's own.
AVPixelFormat PlanesOf(PictureCodec codec) {
  return codec == PictureCodec::kJpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
}

// The pictures encoded at once. A picture takes 4 to 6 times as long to
// convert and encode as to decode (JPEG and PNG, 720p and 1080p), so eight
// keep up with the decoder: as fast as one on every core, and 60 to 130 MB
// less. Each holds its picture, the codec's copy and buffers, and its file,
// 2 to 3 times its size in 24-bit RGB, within this for large pictures.
constexpr size_t kMostEncoders = 8;
constexpr size_t kEncodingMemory = size_t{190} << 20;

// At least two: a caller that holds one frame encoder while it makes the
// next still gets it.
size_t EncodersAtOnce(UINT width, UINT height) {
  const size_t each = std::max<size_t>(size_t{width} * height * 3 * 3, 1);
  return std::clamp<size_t>(kEncodingMemory / each, 2, kMostEncoders);
}

// BGR rows to RGB, in place.
void SwapRedAndBlue(AVFrame* picture) {
  for (int y = 0; y < picture->height; ++y) {
    BYTE* row = picture->data[0] + static_cast<ptrdiff_t>(picture->linesize[0]) * y;
    for (int x = 0; x < picture->width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
  }
  picture->format = AV_PIX_FMT_RGB24;
}

}  // namespace

BitmapEncoder* BitmapEncoder::Create(PictureCodec codec) { return new BitmapEncoder(codec); }

HRESULT BitmapEncoder::Initialize(IStream* pIStream, WICBitmapEncoderCacheOption) {
  if (pIStream == nullptr) return E_INVALIDARG;
  if (stream_) return WINCODEC_ERR_WRONGSTATE;
  stream_ = InterfaceHolder<IStream>(pIStream);
  return S_OK;
}

HRESULT BitmapEncoder::CreateNewFrame(IWICBitmapFrameEncode** ppIFrameEncode, IPropertyBag2** ppIEncoderOptions) {
  if (ppIFrameEncode == nullptr) return E_INVALIDARG;
  *ppIFrameEncode = nullptr;
  if (ppIEncoderOptions != nullptr) *ppIEncoderOptions = nullptr;
  if (!stream_) return WINCODEC_ERR_NOTINITIALIZED;
  if (framed_ || committed_) return WINCODEC_ERR_WRONGSTATE;
  framed_ = true;
  *ppIFrameEncode = BitmapFrameEncode::Create(this, codec_);
  if (ppIEncoderOptions != nullptr) *ppIEncoderOptions = EncoderOptions::Create(codec_);
  return S_OK;
}

void BitmapEncoder::TakeFile(std::vector<BYTE> file) {
  file_ = std::move(file);
  haveFile_ = true;
}

HRESULT BitmapEncoder::Commit() {
  if (!stream_) return WINCODEC_ERR_NOTINITIALIZED;
  if (!haveFile_ || committed_) return WINCODEC_ERR_WRONGSTATE;
  committed_ = true;
  for (size_t done = 0; done < file_.size();) {
    const ULONG part = static_cast<ULONG>(std::min<size_t>(file_.size() - done, 1u << 30));
    ULONG written = 0;
    const HRESULT hr = stream_->Write(file_.data() + done, part, &written);
    if (FAILED(hr)) return hr;
    if (written == 0) return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    done += written;
  }
  return S_OK;
}

// The frame encoders' scratch: a converter's scaler made again for each
// picture costs as much as converting one.
ScratchPool<BitmapFrameEncode::Scratch>& BitmapFrameEncode::Scratches() {
  static ScratchPool<BitmapFrameEncode::Scratch> pool;
  return pool;
}

BitmapFrameEncode::~BitmapFrameEncode() {
  picture_.reset();
  Scratches().Give(std::move(scratch_));
}

BitmapFrameEncode* BitmapFrameEncode::Create(BitmapEncoder* encoder, PictureCodec codec) {
  return new BitmapFrameEncode(encoder, codec);
}

HRESULT BitmapFrameEncode::Initialize(IPropertyBag2* pIEncoderOptions) {
  if (initialized_) return WINCODEC_ERR_WRONGSTATE;
  if (pIEncoderOptions != nullptr) {
    const EncoderOptions* options = EncoderOptions::From(pIEncoderOptions);
    if (options == nullptr) return E_INVALIDARG;
    quality_ = options->Quality();
  }
  initialized_ = true;
  return S_OK;
}

HRESULT BitmapFrameEncode::SetSize(UINT uiWidth, UINT uiHeight) {
  if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
  if (uiWidth == 0 || uiHeight == 0 || uiWidth > 32768 || uiHeight > 32768) return E_INVALIDARG;
  width_ = uiWidth;
  height_ = uiHeight;
  return S_OK;
}

HRESULT BitmapFrameEncode::SetPixelFormat(WICPixelFormatGUID* pPixelFormat) {
  if (pPixelFormat == nullptr) return E_INVALIDARG;
  if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
  deep_ = KeepsDeepPixels(codec_) && *pPixelFormat == GUID_WICPixelFormat48bppRGB;
  *pPixelFormat = deep_ ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppBGR;
  formatSet_ = true;
  return S_OK;
}

HRESULT BitmapFrameEncode::ReadDecoded(IUnknown* source, AVPixelFormat format) {
  InterfaceHolder<IHostDecodedPicture> decoded;
  HRESULT hr = QueryTo(source, &decoded);
  if (FAILED(hr)) return hr;
  const AVFrame* frame = nullptr;
  Orientation orientation;
  const HRESULT status = decoded->GetDecodedFrame(&frame, &orientation);
  if (FAILED(status)) return status;
  const AVFrame* converted = nullptr;
  hr = scratch_->converter.Convert(*frame, orientation, static_cast<int>(width_), static_cast<int>(height_), format,
                                   &converted);
  if (FAILED(hr)) return hr;
  picture_.reset(av_frame_alloc());
  if (picture_ == nullptr) return E_OUTOFMEMORY;
  const int error = av_frame_ref(picture_.get(), converted);
  return error < 0 ? HResultFromAVError(error) : status;
}

HRESULT BitmapFrameEncode::ReadPixels(IWICBitmapSource* source, AVPixelFormat format) {
  FramePtr& pixels = scratch_->pixels;
  HRESULT hr = AllocatePicture(static_cast<int>(width_), static_cast<int>(height_), format, &pixels);
  // A picture encoded before may still hold the buffer.
  if (SUCCEEDED(hr)) hr = HResultFromAVError(av_frame_make_writable(pixels.get()));
  if (FAILED(hr)) return hr;
  const UINT stride = static_cast<UINT>(pixels->linesize[0]);
  const HRESULT status = source->CopyPixels(nullptr, stride, stride * height_, pixels->data[0]);
  if (FAILED(status)) return status;
  picture_.reset(av_frame_alloc());
  if (picture_ == nullptr) return E_OUTOFMEMORY;
  hr = HResultFromAVError(av_frame_ref(picture_.get(), pixels.get()));
  return FAILED(hr) ? hr : status;
}

HRESULT BitmapFrameEncode::WriteSource(IWICBitmapSource* pIBitmapSource, WICRect* prc) {
  if (pIBitmapSource == nullptr) return E_INVALIDARG;
  if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
  if (width_ == 0 || picture_ != nullptr || committed_) return WINCODEC_ERR_WRONGSTATE;
  if (scratch_ == nullptr) scratch_ = Scratches().Take(EncodersAtOnce(width_, height_));
  UINT width = 0;
  UINT height = 0;
  WICPixelFormatGUID own;
  HRESULT hr = pIBitmapSource->GetSize(&width, &height);
  if (SUCCEEDED(hr)) hr = pIBitmapSource->GetPixelFormat(&own);
  if (FAILED(hr)) return hr;
  // The whole picture, at the frame's size.
  if (width != width_ || height != height_) return E_INVALIDARG;
  if (prc != nullptr && (prc->X != 0 || prc->Y != 0 || UINT(prc->Width) != width_ || UINT(prc->Height) != height_))
    return E_INVALIDARG;
  if (!formatSet_) {
    WICPixelFormatGUID format = own;
    SetPixelFormat(&format);
  }
  const WICPixelFormatGUID written = deep_ ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppBGR;
  const AVPixelFormat pixels = deep_ ? AV_PIX_FMT_RGB48LE : AV_PIX_FMT_BGR24;

  // The decoder's own frame where the source has one and the codec wants
  // planes, RGB or pixels other than the source's: converted once, straight
  // to what the codec takes, and the source is not needed after. Else, or
  // where the source's frame is gone and its pixels serve, the source's
  // pixels.
  const AVPixelFormat wanted = TakesPlanes(codec_)          ? PlanesOf(codec_)
                               : !deep_ && TakesRgb(codec_) ? AV_PIX_FMT_RGB24
                                                            : pixels;
  HRESULT status = E_NOINTERFACE;
  if (wanted != AV_PIX_FMT_BGR24 || own != written) status = ReadDecoded(pIBitmapSource, wanted);
  if (status == E_UNEXPECTED && own == written && !TakesPlanes(codec_)) status = E_NOINTERFACE;
  if (status == E_NOINTERFACE) {
    if (own != written && !(TakesPlanes(codec_) && own == GUID_WICPixelFormat24bppBGR))
      return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    status = ReadPixels(pIBitmapSource, own == GUID_WICPixelFormat48bppRGB ? AV_PIX_FMT_RGB48LE : AV_PIX_FMT_BGR24);
    if (SUCCEEDED(status) && TakesPlanes(codec_)) {
      // Another host's source: its BGR pixels to the codec's planes.
      const FramePtr bgr = std::move(picture_);
      const AVFrame* planes = nullptr;
      hr = scratch_->converter.Convert(*bgr, Orientation(), static_cast<int>(width_), static_cast<int>(height_),
                                       PlanesOf(codec_), &planes);
      if (SUCCEEDED(hr)) {
        picture_.reset(av_frame_alloc());
        hr = picture_ == nullptr ? E_OUTOFMEMORY : HResultFromAVError(av_frame_ref(picture_.get(), planes));
      }
      if (FAILED(hr)) status = hr;
    }
  }
  if (FAILED(status)) {
    picture_.reset();
    return status;
  }
  if (picture_->format == AV_PIX_FMT_BGR24 && (codec_ == PictureCodec::kTiff || codec_ == PictureCodec::kPpm))
    SwapRedAndBlue(picture_.get());
  return status;
}

HRESULT BitmapFrameEncode::Commit() {
  if (picture_ == nullptr || committed_) return WINCODEC_ERR_WRONGSTATE;
  std::vector<BYTE> file;
  HRESULT hr;
  if (codec_ == PictureCodec::kPng)
    hr = WritePng(*picture_, &file);
  else if (codec_ == PictureCodec::kJpeg && quality_ != 0)
    hr = WriteJpeg(*picture_, quality_, &file);
  else
    hr = EncodeWithCodec(codec_, *picture_, quality_, &file);
  if (FAILED(hr)) return hr;
  committed_ = true;
  picture_.reset();
  encoder_->TakeFile(std::move(file));
  return S_OK;
}

}  // namespace platform
