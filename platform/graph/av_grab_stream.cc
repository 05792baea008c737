#include "platform/graph/av_grab_stream.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stop_token>
#include <string>
#include <thread>

namespace host {
namespace {

// Enough decoded frames ahead to ride out a slow write, few enough to keep
// memory small.
constexpr size_t kQueuedFrames = 4;
// How often a graph waiting for its decoder looks for a shutdown.
constexpr std::chrono::milliseconds kStopPoll(50);

// The frames the container's index lists, else as many as its duration
// holds at its frame rate; 0 when it tells neither.
LONGLONG CountFrames(AVStream& stream, REFERENCE_TIME duration) {
  const int64_t indexed = KeyframeSeek::IndexedFrames(stream);
  if (indexed >= 0) return indexed;
  const AVRational rate = StreamFrameRate(stream);
  return rate.num > 0 ? std::llround(static_cast<double>(duration) * av_q2d(rate) / 1e7) : 0;
}

// What a frame lost to damaged data says, for the reason of its sample.
std::string LostFrameReason(const char* name, double time) {
  char at[32];
  std::snprintf(at, sizeof at, "%.3f", time);
  return std::string(name) + ": the frame at " + at + " s could not be decoded";
}

}  // namespace

HRESULT AvGrabStream::Create(std::shared_ptr<AVFormatContext> input, int index, const BITMAPINFOHEADER& dib,
                             const Orientation& orientation, REFERENCE_TIME duration, SampleGrabber* grabber,
                             FrameSeeking seeking, std::shared_ptr<GraphStream>* stream) {
  std::unique_ptr<AvDecoder> decoder;
  const HRESULT hr = AvDecoder::Open(input.get(), index, seeking, &decoder);
  if (FAILED(hr)) return hr;
  // Only this stream's packets are read from now on.
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    input->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  stream->reset(new AvGrabStream(std::move(input), index, dib, orientation, duration, grabber, std::move(decoder)));
  return S_OK;
}

AvGrabStream::AvGrabStream(std::shared_ptr<AVFormatContext> input, int index, const BITMAPINFOHEADER& dib,
                           const Orientation& orientation, REFERENCE_TIME duration, SampleGrabber* grabber,
                           std::unique_ptr<AvDecoder> decoder)
    : input_(std::move(input)),
      dib_(dib),
      orientation_(orientation),
      duration_(duration),
      frameCount_(CountFrames(*input_->streams[index], duration)),
      decoder_(std::move(decoder)) {
  grabber_ = InterfaceHolder<SampleGrabber>(grabber);
}

HRESULT AvGrabStream::Stream(GraphRun& run) {
  if (decoder_ == nullptr) return VFW_E_WRONG_STATE;
  FrameQueue queue(kQueuedFrames);
  InterfaceHolder<MediaSample> sample;
  sample.Attach(MediaSample::Create(dib_, orientation_));
  if (!queue.Valid()) return E_OUTOFMEMORY;
  const PlayRange range = run.Range();
  FrameRange frames;
  if (range.frames) {
    frames.first = range.start;
    if (range.stopSet) frames.stop = range.stop;
  }
  HRESULT hr;
  {
    // The thread's end, on any way out of here, closes the queue first: a
    // decoder that waits for room returns then.
    std::jthread decoding([this, &queue, frames](std::stop_token stop) {
      const std::stop_callback close(stop, [&queue] { queue.Close(); });
      decoder_->Run(queue, frames);
    });
    hr = Deliver(run, range, queue, sample.get());
  }
  decoder_.reset();
  return hr;
}

HRESULT AvGrabStream::Deliver(GraphRun& run, const PlayRange& range, FrameQueue& queue, MediaSample* sample) {
  // A range of times that reaches the stream's end plays it whole, whatever
  // the times of its last frames.
  const bool stops = !range.frames && range.stop < duration_;
  LONGLONG number = range.start;
  for (;;) {
    AVFrame* frame = nullptr;
    double time = 0;
    const FrameQueue::Popped popped = queue.Pop(kStopPoll, &frame, &time);
    if (popped == FrameQueue::Popped::kEnded) return queue.Result();
    if (popped == FrameQueue::Popped::kTimedOut) {
      if (run.StopRequested()) return S_FALSE;
      continue;
    }
    const REFERENCE_TIME at = std::llround(time * 1e7);
    if (stops && at >= range.stop) {
      queue.Recycle(frame);
      return S_OK;
    }
    bool more = true;
    if (range.frames || range.start <= 0 || at >= range.start) {
      sample->Bind(frame, IsLostFrame(*frame) ? LostFrameReason(input_->url, time) : std::string());
      more = grabber_->Deliver(time, sample);
      sample->Bind(nullptr, std::string());
      run.ReportPosition(range.frames ? ++number : std::max<REFERENCE_TIME>(at, 0));
    }
    queue.Recycle(frame);
    if (!more) return S_OK;
    if (run.StopRequested()) return S_FALSE;
  }
}

}  // namespace host
