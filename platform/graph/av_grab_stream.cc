#include "platform/graph/av_grab_stream.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stop_token>
#include <string>
#include <thread>

#include "host/posix/thread_wake.h"
#include "platform/graph/stoppable_input.h"

namespace platform {
namespace {

// While frames are being skipped, enough decoded frames ahead to ride out
// the write of one that isn't (at 720p, more would hold more memory than
// ffmpeg needs to decode alone); while every frame is written the writes
// set the pace, and a few frames are enough.
constexpr size_t kSkippingDepth = 8;
constexpr size_t kWritingDepth = 4;
// Frames wanted one after another before the next ones are converted ahead.
constexpr int kWantedInARow = 2;
// How often a graph waiting for its decoder looks for a shutdown.
constexpr std::chrono::milliseconds kStopPoll(50);
// How often a decoder that is no longer wanted is woken until it returns.
constexpr std::chrono::milliseconds kWakePoll(10);

// A frame taken from the queue and not yet given back.
struct Taken {
  AVFrame* frame = nullptr;
  double time = 0;
  // Being converted, or converted, ahead.
  bool ahead = false;
};

enum class Next { kFrame, kEnded, kStopped };

// Waits for the next frame of the queue, or for the end of the stream or a
// shutdown of the graph.
Next Take(GraphRun& run, FrameQueue& queue, Taken* taken) {
  *taken = Taken{};
  for (;;) {
    switch (queue.Pop(kStopPoll, &taken->frame, &taken->time)) {
      case FrameQueue::Popped::kFrame: return Next::kFrame;
      case FrameQueue::Popped::kEnded: return Next::kEnded;
      case FrameQueue::Popped::kTimedOut:
        if (run.StopRequested()) return Next::kStopped;
        break;
    }
  }
}

// Gives a frame back to the queue once the converter is done with it.
void GiveBack(FrameQueue& queue, ConvertAhead& ahead, const Taken& taken) {
  if (taken.ahead) {
    BYTE* dib = nullptr;
    ahead.Finish(&dib);
  }
  queue.Recycle(taken.frame);
}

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
  FrameQueue queue(kSkippingDepth);
  InterfaceHolder<MediaSample> sample;
  sample.Attach(MediaSample::Create(dib_, orientation_));
  const std::unique_ptr<ConvertAhead> ahead = ConvertAhead::Create(Rgb24Dib(dib_), orientation_);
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
    std::atomic<bool> decoded{false};
    std::jthread decoding([this, &queue, frames, &decoded](std::stop_token stop) {
      const std::stop_callback close(stop, [&queue] { queue.Close(); });
      decoder_->Run(queue, frames);
      decoded = true;
    });
    hr = Deliver(run, range, queue, sample.get(), *ahead);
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

HRESULT AvGrabStream::Deliver(GraphRun& run, const PlayRange& range, FrameQueue& queue, MediaSample* sample,
                              ConvertAhead& ahead) {
  // A range of times that reaches the stream's end plays it whole, whatever
  // the times of its last frames.
  const bool stops = !range.frames && range.stop < duration_;
  LONGLONG number = range.start;
  int wanted = 0;
  Taken current;
  Next next = Take(run, queue, &current);
  while (next == Next::kFrame) {
    // Bytes made ahead: this frame's are done before the next frame's start.
    BYTE* dib = nullptr;
    const HRESULT converted = current.ahead ? ahead.Finish(&dib) : S_OK;
    current.ahead = false;
    // While frames are all wanted, the one after this one is taken first
    // and its bytes made while this one is delivered; a lost frame has none.
    const bool writing = wanted >= kWantedInARow;
    Taken following;
    if (writing) {
      next = Take(run, queue, &following);
      if (next == Next::kFrame && !IsLostFrame(*following.frame)) {
        ahead.Start(following.frame);
        following.ahead = true;
      }
    }
    const REFERENCE_TIME at = std::llround(current.time * 1e7);
    bool more = !stops || at < range.stop;
    if (more && (range.frames || range.start <= 0 || at >= range.start)) {
      if (dib != nullptr) {
        sample->BindConverted(current.frame, dib, converted);
      } else {
        sample->Bind(current.frame,
                     IsLostFrame(*current.frame) ? LostFrameReason(input_->url, current.time) : std::string());
      }
      more = grabber_->Deliver(current.time, sample);
      // Frames being skipped are converted only when asked for again.
      wanted = sample->Asked() ? wanted + 1 : 0;
      sample->Bind(nullptr, std::string());
      run.ReportPosition(range.frames ? ++number : std::max<REFERENCE_TIME>(at, 0));
    }
    GiveBack(queue, ahead, current);
    if (!more || run.StopRequested() || next == Next::kStopped) {
      if (writing && next == Next::kFrame) GiveBack(queue, ahead, following);
      return more ? S_FALSE : S_OK;
    }
    if (writing != (wanted >= kWantedInARow)) queue.SetDepth(wanted >= kWantedInARow ? kWritingDepth : kSkippingDepth);
    if (!writing) next = Take(run, queue, &following);
    current = following;
  }
  return next == Next::kEnded ? queue.Result() : S_FALSE;
}

}  // namespace platform
