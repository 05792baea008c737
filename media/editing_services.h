// Editing services: the media detector, the sample grabber and its callback,
// the timeline and its nodes, and the render engine. Published names,
// argument order and relative slot order; only the operations in use.
// Each interface is followed by its identifier and the one it extends.
#pragma once

#include "host/bstr.h"
#include "media/filter_graph.h"

struct ISampleGrabberCB : IUnknown {
  virtual HRESULT SampleCB(double SampleTime, IMediaSample* pSample) = 0;
  virtual HRESULT BufferCB(double SampleTime, BYTE* pBuffer, LONG BufferLen) = 0;
};
DECLARE_INTERFACE_ID(ISampleGrabberCB, IUnknown, IID_ISampleGrabberCB);

struct ISampleGrabber : IUnknown {
  virtual HRESULT SetOneShot(BOOL OneShot) = 0;
  // The type the grabber takes; VIDEOINFOHEADER's size is the size of the
  // pictures it is to be given.
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* pType) = 0;
  virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pType) = 0;
  virtual HRESULT SetBufferSamples(BOOL BufferThem) = 0;
  // WhichMethodToCallback: 0 calls SampleCB, 1 calls BufferCB.
  virtual HRESULT SetCallback(ISampleGrabberCB* pCallback, LONG WhichMethodToCallback) = 0;
};
DECLARE_INTERFACE_ID(ISampleGrabber, IUnknown, IID_ISampleGrabber);

struct IMediaDet : IUnknown {
  virtual HRESULT get_OutputStreams(LONG* pVal) = 0;
  virtual HRESULT put_CurrentStream(LONG newVal) = 0;
  // The name is read up to its NUL: callers pass BSTRs and plain wide strings alike.
  virtual HRESULT put_Filename(BSTR newVal) = 0;
  // The format block is in task memory; the caller frees it.
  virtual HRESULT get_StreamMediaType(AM_MEDIA_TYPE* pVal) = 0;
  virtual HRESULT GetSampleGrabber(ISampleGrabber** ppVal) = 0;
  virtual HRESULT EnterBitmapGrabMode(double SeekTime) = 0;
};
DECLARE_INTERFACE_ID(IMediaDet, IUnknown, IID_IMediaDet);

struct IAMTimelineObj : IUnknown {
  virtual HRESULT SetStartStop(REFERENCE_TIME Start, REFERENCE_TIME Stop) = 0;
};
DECLARE_INTERFACE_ID(IAMTimelineObj, IUnknown, IID_IAMTimelineObj);

struct IAMTimeline : IUnknown {
  virtual HRESULT CreateEmptyNode(IAMTimelineObj** ppObj, TIMELINE_MAJOR_TYPE Type) = 0;
  virtual HRESULT AddGroup(IAMTimelineObj* pGroup) = 0;
  virtual HRESULT GetGroupCount(LONG* pCount) = 0;
  virtual HRESULT ClearAllGroups() = 0;
};
DECLARE_INTERFACE_ID(IAMTimeline, IUnknown, IID_IAMTimeline);

struct IAMTimelineGroup : IUnknown {
  virtual HRESULT SetMediaType(AM_MEDIA_TYPE* pmt) = 0;
  virtual HRESULT SetOutputFPS(double FPS) = 0;
};
DECLARE_INTERFACE_ID(IAMTimelineGroup, IUnknown, IID_IAMTimelineGroup);

struct IAMTimelineComp : IUnknown {
  virtual HRESULT VTrackInsBefore(IAMTimelineObj* pVirtualTrack, LONG Priority) = 0;
};
DECLARE_INTERFACE_ID(IAMTimelineComp, IUnknown, IID_IAMTimelineComp);

struct IAMTimelineTrack : IUnknown {
  virtual HRESULT SrcAdd(IAMTimelineObj* pSource) = 0;
};
DECLARE_INTERFACE_ID(IAMTimelineTrack, IUnknown, IID_IAMTimelineTrack);

struct IAMTimelineSrc : IUnknown {
  virtual HRESULT SetMediaName(BSTR newVal) = 0;
  virtual HRESULT SetDefaultFPS(double FPS) = 0;
  // One of the RESIZEF_ modes; RESIZEF_STRETCH until set.
  virtual HRESULT SetStretchMode(int nStretchMode) = 0;
};
DECLARE_INTERFACE_ID(IAMTimelineSrc, IUnknown, IID_IAMTimelineSrc);

struct IRenderEngine : IUnknown {
  virtual HRESULT SetTimelineObject(IAMTimeline* pTimeline) = 0;
  // A new reference to the engine's graph.
  virtual HRESULT GetFilterGraph(IGraphBuilder** ppFG) = 0;
  // S_OK with the pin; anything else gives no pin.
  virtual HRESULT GetGroupOutputPin(LONG Group, IPin** ppRenderPin) = 0;
  virtual HRESULT ScrapIt() = 0;
  virtual HRESULT RenderOutputPins() = 0;
  virtual HRESULT ConnectFrontEnd() = 0;
};
DECLARE_INTERFACE_ID(IRenderEngine, IUnknown, IID_IRenderEngine);
