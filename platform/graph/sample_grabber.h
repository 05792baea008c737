// The sample grabber of a bitmap-grab graph: the filter at the end of the
// graph that hands each frame to the caller's callback, on the graph's own
// thread, one call at a time.
#pragma once

#include <mutex>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "media/editing_services.h"
#include "platform/graph/filter_graph.h"

namespace platform {

class SampleGrabber final : public host::ComObject<SampleGrabber, ISampleGrabber, IBaseFilter> {
 public:
  // A grabber in `graph`, connected with `format` (RGB24); one reference.
  // The graph is not referenced: its owner keeps it alive and calls
  // LeaveGraph first.
  static SampleGrabber* Create(const VIDEOINFOHEADER& format, FilterGraph* graph);
  // From now on QueryFilterInfo names no graph.
  void LeaveGraph();
  // The format the grabber is connected with as its stream starts, which
  // SetMediaType can't change from then on.
  VIDEOINFOHEADER StreamFormat();
  // The time between the frames that the last SetMediaType asked for, in
  // 100 ns units (its VIDEOINFOHEADER's AvgTimePerFrame): a stream thinned
  // to that rate from its first frame; 0 for every frame.
  REFERENCE_TIME FrameTimeWanted();

  // Hands a sample to the callback. False once a one-shot grabber has had
  // its sample: the stream is to end.
  bool Deliver(double sampleTime, IMediaSample* sample);

  // ISampleGrabber
  HRESULT SetOneShot(BOOL OneShot) override;
  // Before the stream starts, an RGB24 type (DibFormat's) of another size
  // connects the grabber again with it: the pictures are scaled to that
  // size, in the same conversion that makes their RGB. Another type is
  // VFW_E_TYPE_NOT_ACCEPTED; once the stream has started, VFW_E_WRONG_STATE.
  // Its AvgTimePerFrame is the frame time wanted (FrameTimeWanted).
  HRESULT SetMediaType(const AM_MEDIA_TYPE* pType) override;
  HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pType) override;
  // Only FALSE: no operation reads a kept copy back.
  HRESULT SetBufferSamples(BOOL BufferThem) override;
  HRESULT SetCallback(ISampleGrabberCB* pCallback, LONG WhichMethodToCallback) override;

  // IBaseFilter
  HRESULT QueryFilterInfo(FILTER_INFO* pInfo) override;

 private:
  friend ComObject;
  SampleGrabber(const VIDEOINFOHEADER& format, FilterGraph* graph) : format_(format), graph_(graph) {}
  ~SampleGrabber() override = default;

  std::mutex lock_;
  VIDEOINFOHEADER format_;
  bool streaming_ = false;
  REFERENCE_TIME frameTimeWanted_ = 0;
  FilterGraph* graph_;
  InterfaceHolder<ISampleGrabberCB> callback_;
  LONG method_ = 0;
  bool oneShot_ = false;
};

}  // namespace platform
