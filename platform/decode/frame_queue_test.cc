#include "platform/decode/frame_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "media/media_types.h"

namespace {

using Popped = platform::FrameQueue::Popped;
constexpr std::chrono::milliseconds kNoWait(0);

TEST(FrameQueueTest, HandsFramesOnInOrderWhileTheyGoRound) {
  platform::FrameQueue queue(3);
  ASSERT_TRUE(queue.Valid());
  int64_t next = 0;
  for (int round = 0; round < 4; ++round) {  // more frames than the queue holds
    for (int i = 0; i < 2; ++i) {
      AVFrame* frame = queue.TakeEmpty();
      ASSERT_NE(nullptr, frame);
      frame->pts = round * 2 + i;
      queue.Push(frame, static_cast<double>(frame->pts) / 2);
    }
    for (int i = 0; i < 2; ++i) {
      AVFrame* frame = nullptr;
      double time = -1;
      ASSERT_EQ(Popped::kFrame, queue.Pop(kNoWait, &frame, &time));
      EXPECT_EQ(next, frame->pts);
      EXPECT_EQ(static_cast<double>(next++) / 2, time);
      queue.Recycle(frame);
    }
  }
  AVFrame* frame = nullptr;
  double time = 0;
  EXPECT_EQ(Popped::kTimedOut, queue.Pop(kNoWait, &frame, &time));
}

TEST(FrameQueueTest, EndsAfterTheLastFrameWithTheProducersResult) {
  platform::FrameQueue queue(2);
  AVFrame* last = queue.TakeEmpty();
  queue.Push(last, 0.0);
  queue.Finish(VFW_E_INVALID_FILE_FORMAT);
  AVFrame* frame = nullptr;
  double time = 0;
  EXPECT_EQ(Popped::kFrame, queue.Pop(kNoWait, &frame, &time));
  EXPECT_EQ(last, frame);
  EXPECT_EQ(Popped::kEnded, queue.Pop(kNoWait, &frame, &time));
  EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, queue.Result());
}

// Frames the producer holds back (to mark them, say) don't count against
// the consumer's depth: it decodes on instead of waiting for frames that
// only it can hand on.
TEST(FrameQueueTest, FramesTheProducerHoldsBackLeaveItTheDepth) {
  platform::FrameQueue queue(4);
  queue.SetDepth(1);
  std::atomic<int> taken{0};
  std::thread producer([&] {
    for (size_t held = 0; held < 3; ++held) {
      queue.SetHeld(held);
      if (queue.TakeEmpty() == nullptr) return;
      ++taken;
    }
  });
  // A producer that waits is freed by closing the queue.
  for (int i = 0; i < 200 && taken < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  queue.Close();
  producer.join();
  EXPECT_EQ(3, taken);
}

#ifndef _WIN32
// Linux's: a thread's state is read from /proc.
// True once the thread is asleep in the kernel (a wait on a condition).
bool Sleeping(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

TEST(FrameQueueTest, ClosingFreesAProducerWaitingForAFrame) {
  platform::FrameQueue queue(1);
  queue.Push(queue.TakeEmpty(), 0.0);  // the only frame is out
  AVFrame* taken = reinterpret_cast<AVFrame*>(1);
  std::atomic<pid_t> id{0};
  std::thread producer([&] {
    id = gettid();
    taken = queue.TakeEmpty();
  });
  // Close only once the producer waits, so that only a wake-up frees it.
  while (id == 0 || !Sleeping(id)) std::this_thread::yield();
  queue.Close();
  producer.join();
  EXPECT_EQ(nullptr, taken);
}
#endif

}  // namespace
