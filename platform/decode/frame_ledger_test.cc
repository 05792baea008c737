/*
 * Plays short streams, written as event strings, to a FrameLedger and compares the text of its
 * answers. The cases cover damage told by the demuxer, by the decoder's log, by its failures and
 * by corrupt frames, with timestamps and without.
 */
#include "platform/decode/frame_ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/decode/frame_ledger_play.h"

namespace platform {
namespace {

// The damage window that both ways of placing frames share.

// Frames decoded after damage predict from it: they are marked damaged up
// to a whole keyframe read after the damaged packet, however late the
// decoder tells of it.
TEST(FrameLedgerTest, FramesDecodedAfterDamageAreDamagedUpToAWholeKeyframe) {
  // Where a failure is told decides which keyframe ends the damage. After "fail1" that is one read
  // as packet 2 or later, so f2k is whole. A plain "fail" after four packets can only be put down
  // to any up to packet 3, so f2k stays damaged and p4k, read as packet 4, ends it.
  const struct {
    const char* what;
    // Packets stand before the frames they give, as the decoder lags behind the demuxer, and a
    // report counts from the packets read so far: "demux" after p0 and p1 opens the window at
    // packet 2, while "demux<" after p0 to p2 also marks packet 2 itself.
    std::vector<std::string> events;
    // Play ends every answer with a comma and a space, the last one too.
    std::string said;
  } cases[] = {
      {"a frame marked corrupt, told some frames late",
       {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "f0k", "f1", "f2c", "f3", "f4", "f5k", "f6", "end"},
       "frame 0, frame 1, damaged 2, damaged 3, damaged 4, frame 5, frame 6, "},
      {"frames decoded before the corrupt one but shown after it are whole",
       {"p0/-2", "p3/-1", "p1/0", "p2/1", "p4/2", "f0k", "f1", "f2", "f3c", "f4", "end"},
       "frame 0, frame 1, frame 2, damaged 3, damaged 4, "},
      {"a corrupt keyframe ends nothing",
       {"p0", "p1", "p2", "f0kc", "f1", "f2k", "end"},
       "damaged 0, damaged 1, frame 2, "},
      {"damage the demuxer reports, that the decoder takes without a word, doesn't spread",
       {"p0", "p1", "demux", "p2", "p3k", "f0k", "f1", "f2", "f3k", "end"},
       "frame 0, frame 1, frame 2, frame 3, "},
      {"frames lost to it do",
       {"p0", "p1", "demux", "p3", "p4", "p5k", "f0k", "f1", "f3", "f4", "f5k", "end"},
       "frame 0, frame 1, lost 2, damaged 3, damaged 4, frame 5, "},
      {"damage found as the demuxer read on from the packet read last reaches into it",
       {"p0k", "p1", "p2", "demux<", "p4", "p5k", "f0k", "f1", "f2", "f4", "f5k", "end"},
       "frame 0, frame 1, damaged 2, lost 3, damaged 4, frame 5, "},
      {"a keyframe read after the packet the decoder failed on ends it",
       {"p0k", "p1k", "p2k", "f0k", "fail1", "f2k", "end"},
       "frame 0, lost 1, frame 2, "},
      {"a keyframe read before the decoder told of its failure ends nothing",
       {"p0", "p1", "p2k", "p3", "f0k", "fail", "f1", "f2k", "f3", "p4k", "f4k", "end"},
       "frame 0, damaged 1, damaged 2, damaged 3, frame 4, "},
      {"without timestamps, by the places of their packets: frames decoded before the damaged one but given "
       "after the decoder told of it are whole, and a keyframe read before it ends nothing",
       {"p?", "p?", "p?", "p?", "p?", "p?", "log3", "f?0k", "f?1", "f?2k", "f?3", "f?4", "f?5k", "end"},
       "frame ?0, frame ?1, frame ?2, damaged ?3, damaged ?4, frame ?5, "},
      {"or failed on, told late",
       {"p?", "p?", "p?", "p?", "p?", "p?", "f?0k", "fail4", "f?3", "f?4k", "f?5k", "end"},
       "frame ?0, lost ?, damaged ?3, damaged ?4, frame ?5, "},
  };
  // Play makes a new ledger for each case, so no damage carries over.
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

}  // namespace
}  // namespace platform
