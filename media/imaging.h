// Imaging Component: the picture encoders that write one frame as a PNG,
// TIFF, JPEG, WebP, TGA or PPM file. Published names, argument order and
// relative slot order; only the operations in use. Each interface is
// followed by its identifier and the one it extends.
#pragma once

#include "host/com_base.h"
#include "host/variant.h"
#include "media/identifiers.h"

typedef int32_t INT;
typedef GUID WICPixelFormatGUID;

struct WICRect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

enum WICBitmapEncoderCacheOption {
  WICBitmapEncoderCacheInMemory = 0,
  WICBitmapEncoderCacheTempFile = 1,
  WICBitmapEncoderNoCache = 2,
};

// The Imaging Component's own status codes.
constexpr HRESULT WINCODEC_ERR_WRONGSTATE = MAKE_HRESULT_CODE(0x88982F04u);
constexpr HRESULT WINCODEC_ERR_NOTINITIALIZED = MAKE_HRESULT_CODE(0x88982F0Cu);
constexpr HRESULT WINCODEC_ERR_COMPONENTNOTFOUND = MAKE_HRESULT_CODE(0x88982F50u);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = MAKE_HRESULT_CODE(0x88982F80u);

// COM's byte stream, that an encoder writes its file into.
struct ISequentialStream : IUnknown {
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};
DECLARE_INTERFACE_ID(ISequentialStream, IUnknown, IID_ISequentialStream);

struct IStream : ISequentialStream {};
DECLARE_INTERFACE_ID(IStream, ISequentialStream, IID_IStream);

typedef WORD CLIPFORMAT;

// One named value of a property bag.
struct PROPBAG2 {
  DWORD dwType;
  VARTYPE vt;
  CLIPFORMAT cfType;
  DWORD dwHint;
  LPOLESTR pstrName;
  CLSID clsid;
};

// A frame encoder's options, which CreateNewFrame gives and Initialize
// takes. Only "ImageQuality" is read: a VT_R4 from 0.0 to 1.0, for JPEG and
// WebP. Where no option is written each format's defaults hold.
struct IPropertyBag2 : IUnknown {
  virtual HRESULT Write(ULONG cProperties, PROPBAG2* pPropBag, VARIANT* pvarValue) = 0;
};
DECLARE_INTERFACE_ID(IPropertyBag2, IUnknown, IID_IPropertyBag2);

// A picture that an encoder reads. On this host a decoded video frame's
// sample answers it: 24bppBGR from sources of 8 bits, 48bppRGB from deeper
// ones. CopyPixels gives top-down rows; like IMediaSample::GetPointer it
// fails with HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT) for a frame that
// damaged data lost, and S_FALSE means pixels that the decoder made from
// damaged data.
struct IWICBitmapSource : IUnknown {
  virtual HRESULT GetSize(UINT* puiWidth, UINT* puiHeight) = 0;
  virtual HRESULT GetPixelFormat(WICPixelFormatGUID* pPixelFormat) = 0;
  virtual HRESULT CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize, BYTE* pbBuffer) = 0;
};
DECLARE_INTERFACE_ID(IWICBitmapSource, IUnknown, IID_IWICBitmapSource);

struct IWICBitmapFrameEncode : IUnknown {
  virtual HRESULT Initialize(IPropertyBag2* pIEncoderOptions) = 0;
  virtual HRESULT SetSize(UINT uiWidth, UINT uiHeight) = 0;
  // Takes the format the caller has and answers, in place, the one the
  // encoder will write.
  virtual HRESULT SetPixelFormat(WICPixelFormatGUID* pPixelFormat) = 0;
  // A null rectangle is the whole picture. Passes on S_FALSE from the
  // source: the frame was made from damaged data.
  virtual HRESULT WriteSource(IWICBitmapSource* pIBitmapSource, WICRect* prc) = 0;
  virtual HRESULT Commit() = 0;
};
DECLARE_INTERFACE_ID(IWICBitmapFrameEncode, IUnknown, IID_IWICBitmapFrameEncode);

struct IWICBitmapEncoder : IUnknown {
  virtual HRESULT Initialize(IStream* pIStream, WICBitmapEncoderCacheOption cacheOption) = 0;
  virtual HRESULT CreateNewFrame(IWICBitmapFrameEncode** ppIFrameEncode, IPropertyBag2** ppIEncoderOptions) = 0;
  virtual HRESULT Commit() = 0;
};
DECLARE_INTERFACE_ID(IWICBitmapEncoder, IUnknown, IID_IWICBitmapEncoder);

struct IWICImagingFactory : IUnknown {
  // WINCODEC_ERR_COMPONENTNOTFOUND for a container without an encoder.
  virtual HRESULT CreateEncoder(REFGUID guidContainerFormat, const GUID* pguidVendor,
                                IWICBitmapEncoder** ppIEncoder) = 0;
};
DECLARE_INTERFACE_ID(IWICImagingFactory, IUnknown, IID_IWICImagingFactory);
