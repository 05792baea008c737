// The work of a bitmap-grab graph over a file that libavformat reads:
// decoding runs ahead on a thread of its own (and the decoder's threads)
// into a short queue of frames, while the graph's thread hands them, in
// presentation order, to the sample grabber as samples of a pool
// (sample_feed.h), converted to DIBs when the callback asks for their bytes.
#pragma once

#include <memory>

#include "host/interface_holder.h"
#include "platform/decode/av_decoder.h"
#include "platform/detector/sample_feed.h"
#include "platform/graph/filter_graph.h"
#include "platform/graph/sample_grabber.h"
#include "platform/picture/frame_orientation.h"

namespace platform {

class AvGrabStream final : public GraphStream {
 public:
  // Opens the decoder of stream `index` of `input`, which the stream then
  // reads alone; frames go to `grabber` as DIBs of the format it is
  // connected with when the stream starts, turned upright as `orientation`
  // says.
  static HRESULT Create(std::shared_ptr<AVFormatContext> input, int index, const Orientation& orientation,
                        REFERENCE_TIME duration, SampleGrabber* grabber, FrameSeeking seeking,
                        std::shared_ptr<GraphStream>* stream);

  REFERENCE_TIME Duration() override { return duration_; }
  bool CountsFrames() const override { return true; }
  LONGLONG FrameCount() override { return frameCount_; }
  // Reads the file again, in an input of its own, where it can be read
  // twice; 0 for a pipe.
  HRESULT FrameAtOrBefore(REFERENCE_TIME time, LONGLONG* frame) override;
  HRESULT DecodeKeyframesOnly(bool only) override;
  // Runs once: the decoder and its threads are gone when it returns.
  HRESULT Stream(GraphRun& run) override;

 private:
  AvGrabStream(std::shared_ptr<AVFormatContext> input, int index, const Orientation& orientation,
               REFERENCE_TIME duration, SampleGrabber* grabber, std::unique_ptr<AvDecoder> decoder);

  // Hands the feed's samples to the grabber until the stream ends: in frame
  // positions all of them (the decoder queues only those of the range),
  // each frame's number the graph's position while the grabber has it;
  // else those of the range's times.
  HRESULT Deliver(GraphRun& run, const PlayRange& range, SampleFeed& feed);

  const std::shared_ptr<AVFormatContext> input_;
  const int index_;
  const Orientation orientation_;
  const REFERENCE_TIME duration_;
  const LONGLONG frameCount_;
  InterfaceHolder<SampleGrabber> grabber_;
  std::unique_ptr<AvDecoder> decoder_;
};

}  // namespace platform
