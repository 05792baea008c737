// The Imaging Component's encoder of one picture file, and its frame: the
// frame reads its picture from a bitmap source (a decoded video frame's
// sample reads the decoder's own frame), encodes it on Commit, and the
// encoder's Commit writes the file to its stream. One encoder per file; the
// encoders share nothing, so any number can run at once.
#pragma once

#include <memory>
#include <vector>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "media/imaging.h"
#include "platform/imaging/picture_codec.h"
#include "platform/imaging/scratch_pool.h"
#include "platform/picture/picture_converter.h"

namespace platform {

class BitmapEncoder final : public host::ComObject<BitmapEncoder, IWICBitmapEncoder> {
 public:
  static BitmapEncoder* Create(PictureCodec codec);

  // The stream gets the whole file at Commit; every cache option is the same.
  HRESULT Initialize(IStream* pIStream, WICBitmapEncoderCacheOption cacheOption) override;
  // One frame per file: the formats here hold one picture. The options are
  // encoder_options.h's.
  HRESULT CreateNewFrame(IWICBitmapFrameEncode** ppIFrameEncode, IPropertyBag2** ppIEncoderOptions) override;
  HRESULT Commit() override;

  // The committed frame's file.
  void TakeFile(std::vector<BYTE> file);

 private:
  friend ComObject;
  explicit BitmapEncoder(PictureCodec codec) : codec_(codec) {}
  ~BitmapEncoder() override = default;

  const PictureCodec codec_;
  InterfaceHolder<IStream> stream_;
  bool framed_ = false;
  bool haveFile_ = false;
  bool committed_ = false;
  std::vector<BYTE> file_;
};

class BitmapFrameEncode final : public host::ComObject<BitmapFrameEncode, IWICBitmapFrameEncode> {
 public:
  static BitmapFrameEncode* Create(BitmapEncoder* encoder, PictureCodec codec);

  // Takes the options that CreateNewFrame gave (null: each format's
  // defaults); another host's options are E_INVALIDARG.
  HRESULT Initialize(IPropertyBag2* pIEncoderOptions) override;
  HRESULT SetSize(UINT uiWidth, UINT uiHeight) override;
  // 48bppRGB stays for PNG and TIFF; everything else is written from
  // 24bppBGR.
  HRESULT SetPixelFormat(WICPixelFormatGUID* pPixelFormat) override;
  HRESULT WriteSource(IWICBitmapSource* pIBitmapSource, WICRect* prc) override;
  HRESULT Commit() override;

 private:
  friend ComObject;
  // What a frame encoder keeps from picture to picture: the buffer of the
  // pixels it reads and the converter to a codec's planes.
  struct Scratch {
    FramePtr pixels;
    PictureConverter converter;
  };

  BitmapFrameEncode(BitmapEncoder* encoder, PictureCodec codec) : owner_(encoder), encoder_(encoder), codec_(codec) {}
  // Gives the scratch back: the picture that refers to its buffers is gone.
  ~BitmapFrameEncode() override;
  static ScratchPool<Scratch>& Scratches();

  // The picture from the decoder's frame, converted to `format`.
  HRESULT ReadDecoded(IUnknown* source, AVPixelFormat format);
  // The picture as the source's own pixels, of `format` (24bppBGR or 48bppRGB).
  HRESULT ReadPixels(IWICBitmapSource* source, AVPixelFormat format);

  const InterfaceHolder<IWICBitmapEncoder> owner_;
  BitmapEncoder* const encoder_;
  const PictureCodec codec_;
  bool initialized_ = false;
  // The options' quality; 0: the format's own.
  int quality_ = 0;
  UINT width_ = 0;
  UINT height_ = 0;
  bool formatSet_ = false;
  bool deep_ = false;
  // Taken from the pool at WriteSource.
  std::unique_ptr<Scratch> scratch_;
  FramePtr picture_;
  bool committed_ = false;
};

}  // namespace platform
