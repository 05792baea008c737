// Class, interface, media type and format identifiers of the media platform.
#pragma once

#include "host/com_base.h"

extern const GUID MEDIATYPE_Video;
extern const GUID MEDIATYPE_Audio;
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID MEDIASUBTYPE_RGB32;
extern const GUID MEDIASUBTYPE_Avi;
extern const GUID FORMAT_VideoInfo;
extern const GUID TIME_FORMAT_FRAME;
extern const GUID TIME_FORMAT_MEDIA_TIME;

extern const IID IID_IBaseFilter;
extern const IID IID_IMediaSeeking;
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

extern const CLSID CLSID_MediaDet;
extern const CLSID CLSID_AMTimeline;
extern const CLSID CLSID_RenderEngine;
extern const CLSID CLSID_CaptureGraphBuilder2;
