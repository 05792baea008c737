// Filter graph services: the operations that Kadro calls on a running graph
// and on the capture graph builder, with the published names, argument
// order and relative slot order. Only the operations in use are declared.
// Each interface is followed by its identifier and the one it extends.
#pragma once

#include "host/com_base.h"
#include "host/variant.h"
#include "media/identifiers.h"
#include "media/media_types.h"

struct IPin : IUnknown {};
DECLARE_INTERFACE_ID(IPin, IUnknown, IID_IPin);

struct IFilterGraph : IUnknown {};
DECLARE_INTERFACE_ID(IFilterGraph, IUnknown, IID_IFilterGraph);

struct IGraphBuilder : IFilterGraph {};
DECLARE_INTERFACE_ID(IGraphBuilder, IFilterGraph, IID_IGraphBuilder);

struct IBaseFilter : IUnknown {
  // The record's pGraph comes with a reference that the caller releases.
  virtual HRESULT QueryFilterInfo(FILTER_INFO* pInfo) = 0;
};
DECLARE_INTERFACE_ID(IBaseFilter, IUnknown, IID_IBaseFilter);

struct IFileSinkFilter : IUnknown {};

struct IMediaSample : IUnknown {
  // On this host, a frame that damaged data lost fails with
  // HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT) and leaves its reason; S_FALSE
  // gives the bytes of a frame that the decoder made from damaged data,
  // concealing what was missing.
  virtual HRESULT GetPointer(BYTE** ppBuffer) = 0;
  // The frame's time: on this host its start is the time from the video's
  // first frame that the grabber passes as SampleTime, rounded to 100 ns;
  // VFW_S_NO_STOP_TIME when the end is not known (it is the start then).
  // VFW_E_SAMPLE_TIME_NOT_SET for a frame without a time.
  virtual HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
  // S_OK for a keyframe, which decodes on its own; S_FALSE otherwise.
  virtual HRESULT IsSyncPoint() = 0;
  virtual LONG GetActualDataLength() = 0;
  // On this host, the container's own timestamp of the frame, in 100 ns
  // units (its presentation time, where it has one; both ends the same),
  // or VFW_E_MEDIA_TIME_NOT_SET where the container gives none.
  virtual HRESULT GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
};
DECLARE_INTERFACE_ID(IMediaSample, IUnknown, IID_IMediaSample);

// What an allocator holds: cBuffers samples of cbBuffer bytes each.
struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};

// The samples a stream fills, allocated once at Commit. GetBuffer waits
// while every sample is held; a sample whose last reference goes returns to
// its allocator instead of being deleted.
struct IMemAllocator : IUnknown {
  // Only while decommitted; *pActual says what was set.
  virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) = 0;
  virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
  virtual HRESULT Commit() = 0;
  // GetBuffer fails with VFW_E_NOT_COMMITTED from now on, a wait in it as
  // well; samples held stay valid until they are released.
  virtual HRESULT Decommit() = 0;
  virtual HRESULT GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                            DWORD dwFlags) = 0;
  virtual HRESULT ReleaseBuffer(IMediaSample* pBuffer) = 0;
};
DECLARE_INTERFACE_ID(IMemAllocator, IUnknown, IID_IMemAllocator);

// Positions are in the time format set last: TIME_FORMAT_MEDIA_TIME (100 ns
// units) until SetTimeFormat chooses another.
struct IMediaSeeking : IUnknown {
  // S_OK when positions can be given in that format, S_FALSE when not.
  virtual HRESULT IsFormatSupported(const GUID* pFormat) = 0;
  virtual HRESULT SetTimeFormat(const GUID* pFormat) = 0;
  virtual HRESULT GetDuration(LONGLONG* pDuration) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* pCurrent) = 0;
  // Media time to frames, for a graph that counts frames, is a frame whose
  // number a decode reaches from a keyframe: no frame before it is at the
  // time or after it (on this host, the frame of the last keyframe at or
  // before the time, found without decoding). A null target format is the
  // current one. E_INVALIDARG for a conversion the graph can't make.
  virtual HRESULT ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                    const GUID* pSourceFormat) = 0;
  virtual HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) = 0;
};
DECLARE_INTERFACE_ID(IMediaSeeking, IUnknown, IID_IMediaSeeking);

// A decoder's settings. On this host the graph answers for its decoder,
// before it runs: CODECAPI_AVDecVideoThumbnailGenerationMode (VT_BOOL, VARIANT_TRUE on)
// decodes only keyframes, each delivered with its own number as the
// graph's current position in frames while the grabber's callback has it.
// E_NOTIMPL for a graph whose stream decodes no video, E_INVALIDARG for
// any other setting or value.
struct ICodecAPI : IUnknown {
  virtual HRESULT SetValue(const GUID* Api, VARIANT* Value) = 0;
};
DECLARE_INTERFACE_ID(ICodecAPI, IUnknown, IID_ICodecAPI);

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  // The graph stops at its next sample and returns once it has; its
  // outputs end with what they have been given (an AVI is finished with
  // the frames written so far). Never from the graph's own threads.
  virtual HRESULT Stop() = 0;
};
DECLARE_INTERFACE_ID(IMediaControl, IUnknown, IID_IMediaControl);

struct IMediaEvent : IUnknown {
  // E_ABORT when msTimeout passes first; otherwise the wait is over and
  // *pEvCode tells how the graph ended.
  virtual HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) = 0;
};
DECLARE_INTERFACE_ID(IMediaEvent, IUnknown, IID_IMediaEvent);

// Events for the graph's waiters, from its filters or the application, on
// any thread.
struct IMediaEventSink : IUnknown {
  // EC_USERABORT (the user ended the run), EC_ERRORABORT (EventParam1:
  // the failure) or EC_COMPLETE (the application has every sample it wants)
  // ends the waits at once with S_OK and that code; the graph runs on
  // until it is stopped or released. The first event counts.
  virtual HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) = 0;
};
DECLARE_INTERFACE_ID(IMediaEventSink, IUnknown, IID_IMediaEventSink);

struct ICaptureGraphBuilder2 : IUnknown {
  virtual HRESULT SetFiltergraph(IGraphBuilder* pfg) = 0;
  virtual HRESULT SetOutputFileName(const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf,
                                    IFileSinkFilter** ppSink) = 0;
  virtual HRESULT RenderStream(const GUID* pCategory, const GUID* pType, IUnknown* pSource, IBaseFilter* pfCompressor,
                               IBaseFilter* pfRenderer) = 0;
};
DECLARE_INTERFACE_ID(ICaptureGraphBuilder2, IUnknown, IID_ICaptureGraphBuilder2);
