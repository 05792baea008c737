/*
 * Exercises FrameQueue's cycle of TakeEmpty, Push, Pop and Recycle, then its two ways to stop.
 * Finish lets queued frames out before Pop reports the end, while Close releases a producer
 * blocked in TakeEmpty.
 */
#include "platform/av/frame_queue.h"

#include <gtest/gtest.h>

#include <thread>

#include "media/media_types.h"

namespace {

using Popped = host::FrameQueue::Popped;
constexpr std::chrono::milliseconds kNoWait(0);

TEST(FrameQueueTest, HandsFramesOnInOrderWhileTheyGoRound) {
  host::FrameQueue queue(3);
  ASSERT_TRUE(queue.Valid());
  int64_t next = 0;
  // Eight frames pass through a queue of three, two per round, so later rounds get frames only
  // because Recycle gave earlier ones back. The pts runs 0 to 7: round 2, i 1 gives 5.
  for (int round = 0; round < 4; ++round) {  // more frames than the queue holds
    for (int i = 0; i < 2; ++i) {
      AVFrame* frame = queue.TakeEmpty();
      ASSERT_NE(nullptr, frame);
      frame->pts = round * 2 + i;
      queue.Push(frame);
    }
    for (int i = 0; i < 2; ++i) {
      AVFrame* frame = nullptr;
      ASSERT_EQ(Popped::kFrame, queue.Pop(kNoWait, &frame));
      EXPECT_EQ(next++, frame->pts);
      queue.Recycle(frame);
    }
  }
  AVFrame* frame = nullptr;
  EXPECT_EQ(Popped::kTimedOut, queue.Pop(kNoWait, &frame));
}

TEST(FrameQueueTest, EndsAfterTheLastFrameWithTheProducersResult) {
  host::FrameQueue queue(2);
  AVFrame* last = queue.TakeEmpty();
  queue.Push(last);
  queue.Finish(VFW_E_INVALID_FILE_FORMAT);
  AVFrame* frame = nullptr;
  EXPECT_EQ(Popped::kFrame, queue.Pop(kNoWait, &frame));
  EXPECT_EQ(last, frame);
  EXPECT_EQ(Popped::kEnded, queue.Pop(kNoWait, &frame));
  EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, queue.Result());
}

TEST(FrameQueueTest, ClosingFreesAProducerWaitingForAFrame) {
  host::FrameQueue queue(1);
  queue.Push(queue.TakeEmpty());  // the only frame is out
  // A non-null marker, so that the null expected below must have come from TakeEmpty.
  AVFrame* taken = reinterpret_cast<AVFrame*>(1);
  std::thread producer([&] { taken = queue.TakeEmpty(); });
  // Close may run before or after the producer starts waiting; either way TakeEmpty must return
  // null, or join would hang.
  queue.Close();
  producer.join();
  EXPECT_EQ(nullptr, taken);
}

}  // namespace
