// Thinning to a frame rate: the frames a run keeps are those that reach a
// new slot of 1 / rate seconds, counted from the video's first frame.
#pragma once

// Slot k starts k / rate seconds after the first frame; a frame reaches
// it when its time is at most a margin before that start: the smaller of
// 5 ms and a quarter slot, so that timestamps a container rounded (to
// milliseconds, say) or a phone's jittering clock drop no frame.
class FrameSlots {
 public:
  explicit FrameSlots(double rate);

  // The slot of a frame at `time` seconds: floor((time + margin) * rate).
  double SlotOf(double time) const;
  // Whether the frame at `time`, the next one that the range lets through,
  // is kept; a kept frame takes its slot, written or not. The first frame
  // is always kept; so is one whose time is no number, and the one after
  // it. A frame in the last kept slot or below it (its time went back) is
  // not.
  bool Take(double time);

 private:
  double rate_;
  double margin_;
  // The slot of the last kept frame; NaN before the first and after a
  // frame without a time.
  double lastSlot_;
};
