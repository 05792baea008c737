/*
 * Plays scripted decoder events through Play and compares the text that comes back, which tells in
 * order what became of the frames: handed on, damaged, lost, passed over or dropped. In a script p
 * is a packet read, with its timestamp and after a slash its decoding time, and f is a decoded
 * frame; fail and demux bring damage in between. The place of an event in its script matters,
 * since the same gap means nothing in a good stream and lost frames while damage lasts.
 */
#include "platform/decode/timestamp_ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/decode/frame_ledger_play.h"

namespace platform {
namespace {

// Played through FrameLedger, as the decoder tells it: frames with timestamps.

TEST(TimestampLedgerTest, FramesOfGoodStreamsGoOnAsTheyCome) {
  // No script here holds damage, so none may give a lost frame: not for packets 1, 3 and 5 of the
  // fields, nor for the gap from 1 to 5. In the joined files the decoding time falls from 1 to 0
  // while timestamps 0 and 1 come again; only the first frame after that says restart.
  const struct {
    const char* what;
    std::vector<std::string> events;
    std::string said;
  } cases[] = {
      {"frames in another order than their packets (B-frames)",
       {"p0/-1", "p3/0", "p1/1", "p2/2", "f0k", "f1", "f2", "f3", "end"},
       "frame 0, frame 1, frame 2, frame 3, "},
      {"packets that give no frame of their own (fields)",
       {"p0", "p1", "p2", "p3", "p4", "p5", "f0k", "f2", "f4", "end"},
       "frame 0, frame 2, frame 4, "},
      {"a gap in the timestamps",
       {"p0", "p1", "p5", "p6", "f0k", "f1", "f5", "f6", "end"},
       "frame 0, frame 1, frame 5, frame 6, "},
      {"a frame whose timestamp no packet had",
       {"p0", "p1", "f0k", "f1", "f7", "f3", "end"},
       "frame 0, frame 1, frame 7, frame 3, "},
      {"packets an edit list discards", {"p-2x", "p-1x", "p0", "p1", "f0k", "f1", "end"}, "frame 0, frame 1, "},
      {"files joined end to end: the decoding times go back",
       {"p0/0", "p1/1", "f0k", "f1", "p0/0", "p1/1", "f0k", "f1", "end"},
       "frame 0, frame 1, restart frame 0, frame 1, "},
  };
  // A failure names its row by c.what, as all rows share this line, and the rows after it still
  // run.
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

TEST(TimestampLedgerTest, FramesLostToDamageKeepTheirPlaces) {
  // Lost frames come from packets left without a frame or from the width of a gap: between 2 and 6
  // no packet was read, yet there is room for 3, 4 and 5. Once 3 is out, 1 is already told as
  // lost, so a late frame 1 is dropped rather than told twice. The packet cut short is read last
  // but shown before 3, so its loss goes ahead of a frame 3 that stays undamaged.
  const struct {
    const char* what;
    std::vector<std::string> events;
    std::string said;
  } cases[] = {
      {"packets the decoder failed on",
       {"p0", "p1", "p2", "p3", "f0k", "fail", "f3", "end"},
       "frame 0, lost 1, lost 2, damaged 3, "},
      {"the decoder's failure is told late, after the frame before the lost ones",
       {"p0", "p1", "p2", "p3", "p4", "f0k", "f1", "fail", "f4", "end"},
       "frame 0, frame 1, lost 2, lost 3, damaged 4, "},
      {"packets the demuxer skipped",
       {"p0", "p1", "p2", "demux", "p6k", "p7", "f0k", "f1", "f2", "f6k", "f7", "end"},
       "frame 0, frame 1, frame 2, lost 3, lost 4, lost 5, frame 6, frame 7, "},
      {"a whole keyframe after the damage ends it: a gap is a gap again",
       {"p0", "fail", "p1", "p3", "p4", "p9", "f0k", "f3k", "f4", "f9", "end"},
       "damaged 0, lost 1, lost 2, frame 3, frame 4, frame 9, "},
      {"a frame that comes after later ones lost its place",
       {"p0", "p1", "p2", "p3", "p4", "f0k", "fail", "f3", "f1", "f4", "end"},
       "frame 0, lost 1, lost 2, damaged 3, drop 1, damaged 4, "},
      {"a frame marked corrupt is damage too",
       {"p0", "p1", "p2", "p3", "f0k", "f1c", "f3", "end"},
       "frame 0, damaged 1, lost 2, damaged 3, "},
      {"the last packet cut short",
       {"p0/0", "p1/1", "p3/2", "p2/3c", "f0k", "f1", "f3", "end"},
       "frame 0, frame 1, lost 2, frame 3, "},
      {"packets still in the decoder at the end",
       {"p0", "p1", "p2", "f0k", "fail", "end"},
       "frame 0, lost 1, lost 2, "},
      {"no gap: nothing lost", {"p0", "p1", "p2", "f0k", "fail", "f1", "f2", "end"}, "frame 0, damaged 1, damaged 2, "},
      {"frames lost before a restart",
       {"p0/0", "p1/1", "p2/2", "f0k", "fail", "p0/0", "p1/1", "f0k", "f1", "end"},
       "frame 0, lost 1, lost 2, restart frame 0, frame 1, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

// A picture passed over takes its place among the frames, damage or not:
// it is never lost, and the frames lost around it keep theirs.
TEST(TimestampLedgerTest, PicturesPassedOverTakeTheirPlaces) {
  // A passed packet fills its own place in a gap: from 0 to 5 with 1 passed over, just 2, 3 and 4
  // are lost. With no later frame to bring it out, the last one appears at the end.
  const struct {
    const char* what;
    std::vector<std::string> events;
    std::string said;
  } cases[] = {
      {"B-frames passed over",
       {"p0/-1", "p3/0", "p1/1s", "p2/2s", "f0k", "f3", "end"},
       "frame 0, passed 1, passed 2, frame 3, "},
      {"after the last frame",
       {"p0/-1", "p2/0", "p1/1", "p3/2s", "f0k", "f1", "f2", "end"},
       "frame 0, frame 1, frame 2, passed 3, "},
      {"among frames the decoder failed on",
       {"p0", "p1", "p2s", "p3", "p4", "f0k", "fail", "f4", "end"},
       "frame 0, lost 1, passed 2, lost 3, damaged 4, "},
      {"before packets the demuxer skipped",
       {"p0", "p1s", "demux", "p5k", "f0k", "f5k", "end"},
       "frame 0, passed 1, lost 2, lost 3, lost 4, frame 5, "},
      {"still to come at the end of damage", {"p0", "p1", "p2s", "f0k", "fail", "end"}, "frame 0, lost 1, passed 2, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

// A gap wider than any believable burst of lost frames is a jump of the
// timestamps: only the packets seen in it count.
TEST(TimestampLedgerTest, AJumpOfTheTimestampsIsNoBurstOfLostFrames) {
  // Packet 1 is the one loss told here; counting by the gap would give 99999998 more. Below, a
  // step of 33.3 makes the gap from 33 to 133 three frames long, so two are lost, at 66.3 and
  // 99.7, told as 66 and 100.
  EXPECT_EQ(Play({"p0", "p1", "p100000000", "f0k", "fail", "f100000000", "end"}),
            "frame 0, lost 1, damaged 100000000, ");
  // Matroska's milliseconds: frames 33 or 34 ms apart at 30 a second.
  EXPECT_EQ(Play({"p0", "p33", "demux", "p133", "f0k", "f33", "f133", "end"}, 1000.0 / 30.0),
            "frame 0, frame 33, lost 66, lost 100, damaged 133, ");
}

}  // namespace
}  // namespace platform
