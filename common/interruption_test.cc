#include "common/interruption.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/com_object.h"
#include "host/console.h"

namespace {

// A graph's sink that keeps the events notified to it.
class EventSink : public host::ComObject<EventSink, IMediaEventSink> {
 public:
  HRESULT Notify(LONG EventCode, LONG_PTR, LONG_PTR) override {
    events.push_back(EventCode);
    return S_OK;
  }
  std::vector<LONG> events;
};

class InterruptionTest : public testing::Test {
 protected:
  ~InterruptionTest() override {
    ForgetInterruption();
    sink_->Release();
  }
  EventSink* sink_ = new EventSink;
};

TEST_F(InterruptionTest, TheFirstEventIsTakenAndTheGraphWaitedForHearsOfIt) {
  EXPECT_FALSE(Interrupted());
  {
    InterruptibleGraph waited(sink_);
    EXPECT_TRUE(sink_->events.empty());
    EXPECT_EQ(OnConsoleEvent(CTRL_SHUTDOWN_EVENT), TRUE);
    EXPECT_EQ(sink_->events, std::vector<LONG>{EC_USERABORT});
  }
  DWORD event = CTRL_C_EVENT;
  EXPECT_TRUE(Interrupted(&event));
  EXPECT_EQ(event, CTRL_SHUTDOWN_EVENT);
  // A second one goes to the default handling, which ends the process.
  EXPECT_EQ(OnConsoleEvent(CTRL_C_EVENT), FALSE);
  EXPECT_EQ(sink_->events, std::vector<LONG>{EC_USERABORT});
}

// Nothing is written before: the default handling ends the process.
TEST_F(InterruptionTest, AnEventBeforeAnyGraphIsWaitedForIsPassedOn) {
  EXPECT_EQ(OnConsoleEvent(CTRL_CLOSE_EVENT), FALSE);
  EXPECT_FALSE(Interrupted());
}

// After the wait the job has what it made, and says so.
TEST_F(InterruptionTest, AnEventAfterTheWaitIsTakenWithoutAGraphToTell) {
  { InterruptibleGraph waited(sink_); }
  EXPECT_EQ(OnConsoleEvent(CTRL_C_EVENT), TRUE);
  EXPECT_TRUE(Interrupted());
  EXPECT_TRUE(sink_->events.empty());
}

}  // namespace
