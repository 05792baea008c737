#include "platform/graph/av_grab_stream.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <thread>

namespace host {
namespace {

// Enough decoded frames ahead to ride out a slow write, few enough to keep
// memory small.
constexpr size_t kQueuedFrames = 4;
// How often a graph waiting for its decoder looks for a shutdown.
constexpr std::chrono::milliseconds kStopPoll(50);

double FrameStep(const AVStream& stream) {
  const AVRational rate = StreamFrameRate(stream);
  return rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
}

}  // namespace

HRESULT AvGrabStream::Create(std::shared_ptr<AVFormatContext> input, int index, const BITMAPINFOHEADER& dib,
                             const Orientation& orientation, REFERENCE_TIME duration, SampleGrabber* grabber,
                             std::shared_ptr<GraphStream>* stream) {
  std::unique_ptr<AvDecoder> decoder;
  const HRESULT hr = AvDecoder::Open(input.get(), index, &decoder);
  if (FAILED(hr)) return hr;
  // Only this stream's packets are read from now on.
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    input->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  stream->reset(new (std::nothrow) AvGrabStream(std::move(input), index, dib, orientation, duration, grabber,
                                                std::move(decoder)));
  return *stream == nullptr ? E_OUTOFMEMORY : S_OK;
}

AvGrabStream::AvGrabStream(std::shared_ptr<AVFormatContext> input, int index, const BITMAPINFOHEADER& dib,
                           const Orientation& orientation, REFERENCE_TIME duration, SampleGrabber* grabber,
                           std::unique_ptr<AvDecoder> decoder)
    : input_(std::move(input)),
      dib_(dib),
      orientation_(orientation),
      duration_(duration),
      timeBase_(input_->streams[index]->time_base),
      startTime_(input_->streams[index]->start_time == AV_NOPTS_VALUE ? 0 : input_->streams[index]->start_time),
      frameStep_(FrameStep(*input_->streams[index])),
      decoder_(std::move(decoder)) {
  grabber_ = InterfaceHolder<SampleGrabber>(grabber);
}

HRESULT AvGrabStream::Stream(GraphRun& run) {
  if (decoder_ == nullptr) return VFW_E_WRONG_STATE;
  FrameQueue queue(kQueuedFrames);
  InterfaceHolder<MediaSample> sample;
  sample.Attach(MediaSample::Create(dib_, orientation_));
  if (!queue.Valid() || !sample) return E_OUTOFMEMORY;
  std::thread decoding([this, &queue] { decoder_->Run(queue); });
  const HRESULT hr = Deliver(run, queue, sample.get());
  queue.Close();
  decoding.join();
  decoder_.reset();
  return hr;
}

double AvGrabStream::FrameTime(const AVFrame& frame, double previous) const {
  if (frame.best_effort_timestamp == AV_NOPTS_VALUE) return std::isnan(previous) ? 0.0 : previous + frameStep_;
  return static_cast<double>(frame.best_effort_timestamp - startTime_) * av_q2d(timeBase_);
}

HRESULT AvGrabStream::Deliver(GraphRun& run, FrameQueue& queue, MediaSample* sample) {
  const REFERENCE_TIME first = run.RangeStart();
  const REFERENCE_TIME stop = run.RangeStop();
  // A range that reaches the stream's end plays it whole, whatever the
  // times of its last frames.
  const bool stops = stop < duration_;
  double time = std::numeric_limits<double>::quiet_NaN();
  for (;;) {
    AVFrame* frame = nullptr;
    const FrameQueue::Popped popped = queue.Pop(kStopPoll, &frame);
    if (popped == FrameQueue::Popped::kEnded) return queue.Result();
    if (popped == FrameQueue::Popped::kTimedOut) {
      if (run.StopRequested()) return S_FALSE;
      continue;
    }
    time = FrameTime(*frame, time);
    const REFERENCE_TIME at = std::llround(time * 1e7);
    if (stops && at >= stop) {
      queue.Recycle(frame);
      return S_OK;
    }
    bool more = true;
    if (first <= 0 || at >= first) {
      sample->Bind(frame);
      more = grabber_->Deliver(time, sample);
      sample->Bind(nullptr);
      run.ReportPosition(std::max<REFERENCE_TIME>(at, 0));
    }
    queue.Recycle(frame);
    if (!more) return S_OK;
    if (run.StopRequested()) return S_FALSE;
  }
}

}  // namespace host
