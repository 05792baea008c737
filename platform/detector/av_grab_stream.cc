#include "platform/detector/av_grab_stream.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stop_token>
#include <string>
#include <thread>

#include "host/posix/thread_wake.h"
#include "platform/detector/stoppable_input.h"

namespace platform {
namespace {

// How often a decoder that is no longer wanted is woken until it returns.
constexpr std::chrono::milliseconds kWakePoll(10);

// The frames the container's index lists, else as many as its duration
// holds at its frame rate; 0 when it tells neither.
LONGLONG CountFrames(AVStream& stream, REFERENCE_TIME duration) {
  const int64_t indexed = KeyframeSeek::IndexedFrames(stream);
  if (indexed >= 0) return indexed;
  const AVRational rate = StreamFrameRate(stream);
  return rate.num > 0 ? std::llround(static_cast<double>(duration) * av_q2d(rate) / 1e7) : 0;
}

}  // namespace

HRESULT AvGrabStream::Create(std::shared_ptr<AVFormatContext> input, int index, const Orientation& orientation,
                             REFERENCE_TIME duration, SampleGrabber* grabber, FrameSeeking seeking,
                             std::shared_ptr<GraphStream>* stream) {
  std::unique_ptr<AvDecoder> decoder;
  const HRESULT hr = AvDecoder::Open(input.get(), index, seeking, &decoder);
  if (FAILED(hr)) return hr;
  // Only this stream's packets are read from now on.
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    input->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  stream->reset(new AvGrabStream(std::move(input), index, orientation, duration, grabber, std::move(decoder)));
  return S_OK;
}

AvGrabStream::AvGrabStream(std::shared_ptr<AVFormatContext> input, int index, const Orientation& orientation,
                           REFERENCE_TIME duration, SampleGrabber* grabber, std::unique_ptr<AvDecoder> decoder)
    : input_(std::move(input)),
      index_(index),
      orientation_(orientation),
      duration_(duration),
      frameCount_(CountFrames(*input_->streams[index], duration)),
      decoder_(std::move(decoder)) {
  grabber_ = InterfaceHolder<SampleGrabber>(grabber);
}

HRESULT AvGrabStream::FrameAtOrBefore(REFERENCE_TIME time, LONGLONG* frame) {
  *frame = 0;
  if (time <= 0 || input_->url == nullptr || input_->pb == nullptr ||
      (input_->pb->seekable & AVIO_SEEKABLE_NORMAL) == 0) {
    return S_OK;
  }
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, input_->url, input_->iformat, nullptr) < 0) return S_OK;
  const InputFormatPtr again(opened);
  if (again->nb_streams != input_->nb_streams) return S_OK;
  for (unsigned i = 0; i < again->nb_streams; ++i) {
    again->streams[i]->discard = static_cast<int>(i) == index_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  const AVStream& stream = *input_->streams[index_];
  const int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
  const int64_t offset = av_rescale_q(time, AVRational{1, 10000000}, stream.time_base);
  // A time past every timestamp.
  const int64_t timestamp = offset > INT64_MAX / 2 || start > INT64_MAX / 2 ? INT64_MAX : start + offset;
  *frame = KeyframeSeek::FramesBeforeKeyframeAt(again.get(), index_, timestamp);
  return S_OK;
}

HRESULT AvGrabStream::DecodeKeyframesOnly(bool only) {
  if (decoder_ == nullptr) return VFW_E_WRONG_STATE;
  decoder_->DecodeKeyframesOnly(only);
  return S_OK;
}

HRESULT AvGrabStream::Stream(GraphRun& run) {
  if (decoder_ == nullptr) return VFW_E_WRONG_STATE;
  const DibFormat format = Rgb24Dib(grabber_->StreamFormat().bmiHeader);
  InterfaceHolder<SampleAllocator> allocator;
  allocator.Attach(SampleAllocator::Create(format, orientation_));
  ALLOCATOR_PROPERTIES request = {SampleAllocator::BuffersFor(format), 0, 1, 0};
  ALLOCATOR_PROPERTIES actual;
  HRESULT hr = allocator->SetProperties(&request, &actual);
  if (FAILED(hr)) return hr;
  const REFERENCE_TIME frameTime = grabber_->FrameTimeWanted();
  decoder_->KeepRate(frameTime > 0 ? 1e7 / static_cast<double>(frameTime) : 0.0);
  SampleFeed feed(allocator.get(), input_->url != nullptr ? input_->url : "", input_->streams[index_]->time_base);
  if (!feed.Queue().Valid()) return E_OUTOFMEMORY;
  const PlayRange range = run.Range();
  FrameRange frames;
  if (range.frames) {
    frames.first = range.start;
    if (range.stopSet) frames.stop = range.stop;
  }
  {
    // The thread's end, on any way out of here, closes the queue first: a
    // decoder that waits for room returns then.
    FrameQueue& queue = feed.Queue();
    std::atomic<bool> decoded{false};
    std::jthread decoding([this, &queue, frames, &decoded](std::stop_token stop) {
      const std::stop_callback close(stop, [&queue] { queue.Close(); });
      decoder_->Decode(queue, frames);
      decoded = true;
    });
    hr = Deliver(run, range, feed);
    // One that waits for input that may never come (a live pipe gone
    // silent) is woken until it sees that its reads have ended.
    StopReads(*input_);
    decoding.request_stop();
    while (!decoded) {
      host::WakeThread(decoding.native_handle());
      std::this_thread::sleep_for(kWakePoll);
    }
  }
  decoder_.reset();
  return hr;
}

HRESULT AvGrabStream::Deliver(GraphRun& run, const PlayRange& range, SampleFeed& feed) {
  // A range of times that reaches the stream's end plays it whole, whatever
  // the times of its last frames.
  const bool stops = !range.frames && range.stop < duration_;
  LONGLONG number = range.start;
  for (;;) {
    InterfaceHolder<IMediaSample> sample;
    double time = 0;
    int64_t numbered = -1;
    const SampleFeed::Next next = feed.Take(run, &sample, &time, &numbered);
    if (next != SampleFeed::Next::kSample) return next == SampleFeed::Next::kEnded ? feed.Result() : S_FALSE;
    const REFERENCE_TIME at = std::llround(time * 1e7);
    bool more = !stops || at < range.stop;
    if (more && (range.frames || range.start <= 0 || at >= range.start)) {
      // A keyframe-only decode passes over the frames between.
      if (range.frames && numbered >= 0) number = numbered;
      if (range.frames) run.ReportPosition(number);
      more = grabber_->Deliver(time, sample.get());
      feed.Delivered(sample.get());
      run.ReportPosition(range.frames ? ++number : std::max<REFERENCE_TIME>(at, 0));
    }
    if (!more || run.StopRequested()) return more ? S_FALSE : S_OK;
  }
}

}  // namespace platform
