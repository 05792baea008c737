#include "platform/editing/timeline_stream.h"

#include <algorithm>
#include <cmath>

#include "platform/editing/frame_prefetch.h"

namespace platform {
namespace {

// One connected group while the stream runs.
struct Rendering {
  const GroupPlan* plan;
  std::shared_ptr<Renderer> sink;
  int64_t first;  // the first frame of every pass
  int64_t next;   // the next frame to deliver
  double stop;    // where its frames end, in 100 ns units
  int pass = 0;
  int passes = 1;
  // The pictures of its frames, loaded ahead of them.
  std::unique_ptr<FramePrefetch> pictures;
  bool ended = false;

  bool HasNext() const { return plan->HasFrame(next) && plan->FrameTime(next) < stop; }
  // Where its output ends: its group's end, or where its frames stop.
  double End() const { return std::min(static_cast<double>(plan->end), stop); }
};

class Renderings {
 public:
  std::vector<Rendering> all;

  // The group whose next frame comes first, null when all are done.
  Rendering* Due() {
    Rendering* due = nullptr;
    for (Rendering& rendering : all) {
      if (rendering.HasNext() &&
          (due == nullptr || rendering.plan->FrameTime(rendering.next) < due->plan->FrameTime(due->next)))
        due = &rendering;
    }
    return due;
  }
  // A rendering whose pass is over with another to go, null for none.
  Rendering* Again() {
    for (Rendering& rendering : all) {
      if (!rendering.HasNext() && rendering.pass + 1 < rendering.passes) return &rendering;
    }
    return nullptr;
  }
  // Drops every output not yet complete and hands `hr` back.
  HRESULT Fail(HRESULT hr) {
    for (Rendering& rendering : all) {
      if (!rendering.ended) rendering.sink->Abort();
      rendering.ended = true;
    }
    return hr;
  }
  // Ends every output at its end, or at `upTo` when that comes first.
  HRESULT EndAll(REFERENCE_TIME rangeStart, double upTo = HUGE_VAL) {
    for (Rendering& rendering : all) {
      const double end = std::min({static_cast<double>(rendering.plan->end), rendering.stop, upTo});
      const HRESULT hr = rendering.sink->End(static_cast<REFERENCE_TIME>(end) - rangeStart);
      rendering.ended = true;
      if (FAILED(hr)) return Fail(hr);
    }
    return S_OK;
  }
};

// How a picture of the group's sources becomes one of its frames.
FramePrefetch::Load LoadFor(const GroupPlan& plan) {
  return [format = plan.format](BitmapLoader& loader, const std::string& image, Fitting fitting, uint8_t* frame) {
    return loader.Load(image, format, fitting, frame);
  };
}

}  // namespace

REFERENCE_TIME TimelineStream::Duration() {
  REFERENCE_TIME duration = 0;
  for (const Group& group : groups_) duration = std::max(duration, group.plan.end);
  return duration;
}

HRESULT TimelineStream::Stream(GraphRun& run) {
  const PlayRange range = run.Range();
  const REFERENCE_TIME rangeStart = range.start;
  const double rangeStop = static_cast<double>(range.stop);
  Renderings renderings;
  for (const Group& group : groups_) {
    std::shared_ptr<Renderer> sink = group.output->Start();
    if (sink == nullptr) continue;
    // The first frame at or after the start of the play range.
    const auto first = static_cast<int64_t>(std::ceil(static_cast<double>(rangeStart) * group.plan.fps / 1e7));
    const int passes = sink->Passes();
    renderings.all.push_back({&group.plan, std::move(sink), first, first, rangeStop, 0, passes, nullptr});
  }
  for (Rendering& rendering : renderings.all) {
    const HRESULT hr = rendering.sink->Begin();
    if (FAILED(hr)) return renderings.Fail(hr);
    const GroupPlan& plan = *rendering.plan;
    rendering.pictures = std::make_unique<FramePrefetch>(plan, FramePrefetch::FramesFor(plan.format), LoadFor(plan));
    rendering.pictures->Restart(rendering.first, rendering.stop);
  }

  // Where the frames delivered so far end, in the pass they belong to.
  double reached = static_cast<double>(rangeStart);
  bool delivered = false;
  // Set once a stop has come while an output was in an earlier pass: it
  // goes over the frames it had once more, and ends with them.
  bool finishing = false;
  // On a stop the outputs end with the frames they have, if they have any;
  // on a shutdown none is kept.
  const auto stopped = [&] {
    if (!run.KeepsOutput() || !delivered) {
      renderings.Fail(E_ABORT);
      return run.KeepsOutput() ? S_FALSE : E_ABORT;
    }
    const HRESULT hr = renderings.EndAll(rangeStart, reached);
    run.ReportPosition(static_cast<REFERENCE_TIME>(reached));
    return FAILED(hr) ? hr : S_FALSE;
  };
  // Whether the stop leaves an output a pass to finish: each output's
  // frames end where its delivered ones do.
  const auto finish = [&] {
    bool again = false;
    for (Rendering& rendering : renderings.all) {
      rendering.stop = std::min(rendering.stop, rendering.plan->FrameTime(rendering.next));
      again = again || rendering.pass + 1 < rendering.passes;
    }
    finishing = again && delivered && run.KeepsOutput();
    return finishing;
  };
  const auto stopRequested = [&] { return !finishing && run.StopRequested(); };
  for (;;) {
    Rendering* due = renderings.Due();
    if (due == nullptr) {
      Rendering* again = renderings.Again();
      if (again == nullptr) break;
      const HRESULT hr = again->sink->NextPass();
      if (FAILED(hr)) return renderings.Fail(hr);
      ++again->pass;
      again->next = again->first;
      again->pictures->Restart(again->first, again->stop);
      reached = static_cast<double>(rangeStart);
      continue;
    }
    if (stopRequested() && !finish()) return stopped();
    if (!due->HasNext()) continue;
    const uint8_t* frame = nullptr;
    HRESULT hr = due->pictures->Take(due->next, &frame);
    // A stop that came while the picture loaded ends the run before it,
    // whether it could be read or not.
    if (stopRequested() && !finish()) return stopped();
    if (!due->HasNext()) continue;
    if (FAILED(hr)) return renderings.Fail(hr);
    const auto time = static_cast<REFERENCE_TIME>(due->plan->FrameTime(due->next));
    hr = due->sink->Deliver(frame, time - rangeStart);
    if (FAILED(hr)) return renderings.Fail(hr);
    delivered = true;
    reached = std::max(reached, due->plan->FrameTime(due->next + 1));
    // The position is where the frames delivered end: the duration once
    // all are out, and the frames written so far times the rate; an output
    // of several passes is as far as its passes together are.
    const double span = due->End() - static_cast<double>(rangeStart);
    const double at = (due->pass * span + reached - static_cast<double>(rangeStart)) / due->passes;
    run.ReportPosition(static_cast<REFERENCE_TIME>(static_cast<double>(rangeStart) + at));
    // The viewer has had enough: what was shown so far is the playback.
    if (hr == S_FALSE) {
      hr = renderings.EndAll(rangeStart);
      return FAILED(hr) ? hr : S_FALSE;
    }
    ++due->next;
  }
  if (finishing) {
    const HRESULT hr = renderings.EndAll(rangeStart, reached);
    run.ReportPosition(static_cast<REFERENCE_TIME>(reached));
    return FAILED(hr) ? hr : S_FALSE;
  }
  return renderings.EndAll(rangeStart);
}

}  // namespace platform
