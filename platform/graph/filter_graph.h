// The filter graph of this host: one streaming thread that runs a
// GraphStream from Run until the stream ends, fails, or the graph is shut
// down. Control, event and seeking interfaces are answered by the graph.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "host/com_object.h"
#include "host/error_info.h"
#include "host/interface_holder.h"
#include "media/filter_graph.h"

namespace platform {

// The play range set with SetPositions, in the time format it was set in.
struct PlayRange {
  // Frame numbers (TIME_FORMAT_FRAME), else 100 ns units.
  bool frames = false;
  LONGLONG start = 0;
  // Where the stream stops: the first frame or time not played. Frames
  // play to the stream's end when no stop was set; times stop at the
  // stream's duration then.
  LONGLONG stop = 0;
  bool stopSet = false;
};

// What the streaming thread sees of its graph.
class GraphRun {
 public:
  virtual ~GraphRun() = default;
  // True once the graph is stopped or shut down: the stream returns soon
  // after, at its next sample.
  virtual bool StopRequested() const = 0;
  // Whether the outputs are kept then: a stop ends them with what they were
  // given; a shutdown drops every one not complete.
  virtual bool KeepsOutput() const = 0;
  // Where the stream is, in the play range's units, for GetCurrentPosition:
  // the time of the latest delivered sample, or in frames the number of the
  // one being delivered, then of the frame after it.
  virtual void ReportPosition(LONGLONG position) = 0;
  virtual PlayRange Range() const = 0;
};

// The work of a running graph. Stream runs on the graph's own thread and
// returns S_OK when the stream has ended, S_FALSE when it ended early (the
// viewer had enough, or the graph was stopped), or the failure that ended
// it, with its reason left as the thread's error information where there
// is one. It must not hold a reference to the graph: a running graph keeps
// itself alive until its stream returns, and its owner stops it with
// Shutdown.
class GraphStream {
 public:
  virtual ~GraphStream() = default;
  // The stream's length in 100 ns units.
  virtual REFERENCE_TIME Duration() = 0;
  // Whether the stream plays ranges of frame numbers, and how many frames it
  // has (0 when that is not known before the end).
  virtual bool CountsFrames() const { return false; }
  virtual LONGLONG FrameCount() { return 0; }
  // For a stream that counts frames: a frame whose number a decode reaches
  // from a keyframe, no frame before it shown at `time` or after it
  // (IMediaSeeking::ConvertTimeFormat). Called only while the stream isn't
  // running.
  virtual HRESULT FrameAtOrBefore(REFERENCE_TIME, LONGLONG*) { return E_INVALIDARG; }
  // Whether only keyframes are decoded from now on (ICodecAPI's thumbnail
  // mode); E_NOTIMPL for a stream that decodes no video. Called only while
  // the stream isn't running.
  virtual HRESULT DecodeKeyframesOnly(bool) { return E_NOTIMPL; }
  virtual HRESULT Stream(GraphRun& run) = 0;
};

class FilterGraph final : public host::ComObject<FilterGraph, IGraphBuilder, IMediaControl, IMediaEvent,
                                                 IMediaEventSink, IMediaSeeking, ICodecAPI>,
                          private GraphRun {
 public:
  // A new graph with one reference.
  static FilterGraph* Create();

  // Gives the graph its work; refused once it runs.
  HRESULT SetStream(std::shared_ptr<GraphStream> stream);
  std::shared_ptr<GraphStream> Stream() const;
  // Asks the streaming thread to stop and waits for it, unless called on
  // that thread, which ends on its own. The owner of the graph calls it on
  // teardown; Run fails afterwards.
  void Shutdown();

  // IMediaControl. Stop returns the failure that ended the stream, if one
  // did: its outputs are not complete then.
  HRESULT Run() override;
  HRESULT Stop() override;
  // IMediaEvent
  HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
  // IMediaEventSink: EC_USERABORT, EC_ERRORABORT and EC_COMPLETE only.
  HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;
  // IMediaSeeking: media time, and frames for a stream that counts them.
  HRESULT IsFormatSupported(const GUID* pFormat) override;
  HRESULT SetTimeFormat(const GUID* pFormat) override;
  HRESULT GetDuration(LONGLONG* pDuration) override;
  HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;
  HRESULT ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                            const GUID* pSourceFormat) override;
  HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
  // ICodecAPI: the stream's decoder, before the graph runs.
  HRESULT SetValue(const GUID* Api, VARIANT* Value) override;

 private:
  // Starts the streaming thread; throws what std::jthread throws.
  void StartThread();
  friend ComObject;
  FilterGraph() = default;
  ~FilterGraph() override;

  bool StopRequested() const override { return stop_.load(); }
  bool KeepsOutput() const override { return keepOutput_.load(); }
  void ReportPosition(LONGLONG position) override { position_.store(position); }
  PlayRange Range() const override;
  bool InFrames(const GUID& format) const;

  mutable std::mutex lock_;
  std::condition_variable ended_;
  std::shared_ptr<GraphStream> stream_;
  std::jthread thread_;
  bool running_ = false;
  bool finished_ = false;
  bool shutDown_ = false;
  HRESULT result_ = S_OK;
  // What the failed stream left as its reason, for WaitForCompletion.
  InterfaceHolder<IErrorInfo> reason_;
  LONG eventCode_ = 0;
  // The event that was notified, 0 for none: it ends the waits.
  LONG notified_ = 0;
  PlayRange range_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> keepOutput_{false};
  std::atomic<LONGLONG> position_{0};
};

}  // namespace platform
