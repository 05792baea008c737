// Class, interface, media type and format identifiers of the media platform.
#pragma once

#include "host/com_base.h"

extern const GUID MEDIATYPE_Video;
extern const GUID MEDIATYPE_Audio;
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID MEDIASUBTYPE_RGB32;
extern const GUID MEDIASUBTYPE_Avi;
extern const GUID FORMAT_VideoInfo;
extern const GUID FORMAT_VideoInfo2;
extern const GUID TIME_FORMAT_FRAME;
extern const GUID TIME_FORMAT_MEDIA_TIME;
extern const GUID CODECAPI_AVDecVideoThumbnailGenerationMode;

extern const IID IID_IBaseFilter;
extern const IID IID_IMediaSeeking;
extern const IID IID_ICodecAPI;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaEvent;
extern const IID IID_IMediaEventSink;
extern const IID IID_ICaptureGraphBuilder2;
extern const IID IID_IMediaDet;
extern const IID IID_ISampleGrabber;
extern const IID IID_ISampleGrabberCB;
extern const IID IID_IAMTimeline;
extern const IID IID_IAMTimelineObj;
extern const IID IID_IAMTimelineGroup;
extern const IID IID_IAMTimelineComp;
extern const IID IID_IAMTimelineTrack;
extern const IID IID_IAMTimelineSrc;
extern const IID IID_IRenderEngine;
extern const IID IID_IFilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IPin;
extern const IID IID_IMediaSample;
extern const IID IID_IMemAllocator;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IPropertyBag2;
extern const IID IID_IWICBitmapSource;
extern const IID IID_IWICBitmapFrameEncode;
extern const IID IID_IWICBitmapEncoder;
extern const IID IID_IWICImagingFactory;

// Picture containers and pixel formats of the Imaging Component.
extern const GUID GUID_ContainerFormatBmp;
extern const GUID GUID_ContainerFormatPng;
extern const GUID GUID_ContainerFormatTiff;
extern const GUID GUID_ContainerFormatJpeg;
// Containers that the published Imaging Component has no encoder for:
// Kadro's own identifiers, answered only by Kadro's platform.
extern const GUID GUID_KadroContainerFormatWebp;
extern const GUID GUID_KadroContainerFormatTga;
extern const GUID GUID_KadroContainerFormatPpm;
extern const GUID GUID_WICPixelFormat24bppBGR;
extern const GUID GUID_WICPixelFormat24bppRGB;
extern const GUID GUID_WICPixelFormat48bppRGB;

extern const CLSID CLSID_MediaDet;
extern const CLSID CLSID_AMTimeline;
extern const CLSID CLSID_RenderEngine;
extern const CLSID CLSID_CaptureGraphBuilder2;
// The multiplexer filters that SetOutputFileName takes as the type of a
// file other than an AVI: each writes its container with its own codec.
extern const CLSID CLSID_Mp4Mux;
extern const CLSID CLSID_QuickTimeMux;
extern const CLSID CLSID_MatroskaMux;
extern const CLSID CLSID_WebmMux;
extern const CLSID CLSID_GifMux;
extern const CLSID CLSID_WICImagingFactory;
