#include "platform/decode/order_count_ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/decode/frame_ledger_play.h"

namespace platform {
namespace {

// Played through FrameLedger, as the decoder tells it: frames without
// timestamps.

// Without timestamps, a packet or frame the decoder failed on is a lost
// frame at once.
TEST(OrderCountLedgerTest, FailuresOfTheDecoderAreLostFrames) {
  EXPECT_EQ(Play({"p?", "p?", "p?", "f?0k", "fail", "f?2", "end"}), "frame ?0, lost ?, damaged ?2, ");
}

// A picture of a stream without timestamps that the demuxer's parser
// joined to the one before it (its start code damaged) leaves a gap in the
// order counts of the frames shown, the decoder saying nothing: each step
// skipped is a lost frame, in its place.
TEST(OrderCountLedgerTest, PicturesSkippedInTheOrderCountAreLost) {
  const struct {
    const char* what;
    std::vector<std::string> events;
    std::string said;
  } cases[] = {
      {"B-frames, and a count that starts again at an IDR picture",
       {"p?o0", "p?o6", "p?o2", "p?o4", "p?o0", "p?o4", "p?o2", "f?0k", "f?2", "f?3", "f?1", "f?4k", "f?6", "f?5",
        "end"},
       "frame ?0, frame ?2, frame ?3, frame ?1, frame ?4, frame ?6, frame ?5, "},
      {"a picture lost without a word: the frames decoded after it are damaged, up to a keyframe read after",
       {"p?o0", "p?o6", "p?o4", "p?o12", "p?o8", "p?o10", "p?o0", "f?0k", "f?2", "f?1", "f?4", "f?5", "f?3", "f?6k",
        "end"},
       "frame ?0, those before damaged, lost ?, damaged ?2, damaged ?1, damaged ?4, damaged ?5, damaged ?3, frame "
       "?6, "},
      {"two in a row, the step known from the packets read before",
       {"p?o0", "p?o2", "p?o8", "p?o10", "f?0k", "f?1", "f?2", "f?3", "end"},
       "frame ?0, frame ?1, those before damaged, lost ?, lost ?, damaged ?2, damaged ?3, "},
      {"one the decoder failed on is counted once",
       {"p?o0", "p?o2", "p?o4", "p?o6", "f?0k", "fail2", "f?1", "f?3", "end"},
       "frame ?0, lost ?, damaged ?1, those before damaged, damaged ?3, "},
      {"a gap wider than a burst of lost pictures is the encoder's",
       {"p?o0", "p?o2", "p?o100", "f?0k", "f?1", "f?2", "end"},
       "frame ?0, frame ?1, frame ?2, "},
      {"a damaged picture whose header can't be read is not written: the gap it leaves after it counts it",
       {"p?o0", "p?o2", "p?", "p?o6", "p?o8", "log2", "f?0k", "f?1", "f?2", "f?3", "f?4", "end"},
       "frame ?0, frame ?1, drop ?2, those before damaged, lost ?, damaged ?3, damaged ?4, "},
      {"or the gap before it, where the decoder hands it on late",
       {"p?o0", "p?o3", "p?o1", "p?", "p?o6", "p?o4", "p?o5", "log3", "f?0k", "f?2", "f?1", "f?3", "f?5", "f?6", "f?4",
        "end"},
       "frame ?0, frame ?2, those before damaged, lost ?, damaged ?1, drop ?3, damaged ?5, damaged ?6, damaged ?4, "},
      {"while damage lasts, a frame handed on a few steps back comes late: its place was counted when it passed",
       {"p?o0", "p?o3", "p?o1", "p?o2", "p?", "p?o4", "p?o5", "p?o7", "log4", "f?0k", "f?2", "f?3", "f?5", "f?6", "f?1",
        "f?7k", "end"},
       "frame ?0, frame ?2, frame ?3, those before damaged, lost ?, damaged ?5, damaged ?6, drop ?1, those before "
       "damaged, lost ?, damaged ?7, "},
      {"a count reached by a jump (damage read as a count) says nothing of the gaps after it, up to a whole keyframe",
       {"p?o0", "p?o1", "p?o30", "p?o32", "p?o33", "p?o40", "p?o42", "log2", "f?0k", "f?1", "f?2", "f?3", "f?4", "f?5k",
        "f?6", "end"},
       "frame ?0, frame ?1, damaged ?2, damaged ?3, damaged ?4, frame ?5, those before damaged, lost ?, damaged ?6, "},
      {"or, the last, the end",
       {"p?o0", "p?o1", "p?", "log2", "f?0k", "f?1", "f?2", "end"},
       "frame ?0, frame ?1, drop ?2, lost ?, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

// H.264's frame numbers show a reference picture lost where the order
// counts don't: the one shown last before an IDR picture, or at the end,
// whose B-frames were decoded after it (told with the packet after the
// one whose number skipped). As many frames as the numbers show
// lost since they last started again, less those counted lost already in
// the numbering, are lost there; the frames decoded after the gap predict from
// the lost picture. A decoder that lost a reference picture may drop the
// frames after it up to the next keyframe without a word: the steps of the
// order counts of the pictures read and never handed on are lost frames.
// Numbers that can't be read, or order counts that start again where the
// numbers don't, count nothing.
TEST(OrderCountLedgerTest, ReferencePicturesLostBeforeTheOrderCountsStartAgainAreLostThere) {
  const std::vector<std::string> lastBeforeAnIdr = {"p?o0i", "p?o6", "p?o2", "p?o4", "p?o8", "p?o10n1"};
  const auto with = [](std::vector<std::string> events, const std::vector<std::string>& more) {
    events.insert(events.end(), more.begin(), more.end());
    return events;
  };
  const std::vector<std::string> shown = {"f?0k", "f?2", "f?3", "f?1", "f?4", "f?5"};
  const struct {
    const char* what;
    std::vector<std::string> events;
    std::string said;
  } cases[] = {
      {"the picture shown last before an IDR picture",
       with(with(lastBeforeAnIdr, {"p?o0i", "p?o4", "p?o2"}), with(shown, {"f?6k", "f?8", "f?7", "end"})),
       "frame ?0, frame ?2, frame ?3, frame ?1, damaged ?4, damaged ?5, lost ?, frame ?6, frame ?8, frame ?7, "},
      {"the last picture of the stream", with(with(lastBeforeAnIdr, shown), {"end"}),
       "frame ?0, frame ?2, frame ?3, frame ?1, damaged ?4, damaged ?5, lost ?, "},
      {"one the order counts showed is counted once",
       {"p?o0i", "p?o4", "p?o2", "p?o6", "p?o12n1", "p?o10", "p?o0i", "f?0k", "f?2", "f?1", "f?3", "f?5", "f?4", "f?6k",
        "end"},
       "frame ?0, frame ?2, frame ?1, damaged ?3, those before damaged, lost ?, damaged ?5, damaged ?4, frame ?6, "},
      {"so is one the decoder failed on",
       with(with(lastBeforeAnIdr, {"p?o0i"}), {"f?0k", "fail2", "f?3", "f?1", "f?4", "f?5", "f?6k", "end"}),
       "frame ?0, lost ?, those before damaged, damaged ?3, damaged ?1, damaged ?4, damaged ?5, frame ?6, "},
      {"a number that can't be read",
       with(with(lastBeforeAnIdr, {"p?o12n?", "p?o0i"}), with(shown, {"f?6", "f?7k", "end"})),
       "frame ?0, frame ?2, frame ?3, frame ?1, damaged ?4, damaged ?5, damaged ?6, frame ?7, "},
      {"frames the decoder dropped after the lost picture, up to the IDR picture",
       {"p?o0i", "p?o2", "p?o4", "p?o8", "p?o10n1", "p?o12", "p?o0i", "f?0k", "f?1", "f?2", "f?6k", "end"},
       "frame ?0, frame ?1, frame ?2, lost ?, lost ?, lost ?, lost ?, frame ?6, "},
      {"or the end",
       {"p?o0i", "p?o2", "p?o4", "p?o8", "p?o10n1", "f?0k", "f?1", "f?2", "end"},
       "frame ?0, frame ?1, frame ?2, lost ?, lost ?, lost ?, "},
      {"order counts that start again where the numbers don't",
       with(with(lastBeforeAnIdr, {"p?o0"}), with(shown, {"f?6k", "end"})),
       "frame ?0, frame ?2, frame ?3, frame ?1, damaged ?4, damaged ?5, frame ?6, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

// MPEG video's order counts are the pictures' places in display order. A
// decoder that lost a P-frame hands on the reference before it late, after
// the B-frames shown after it: that frame's place has passed, and is lost
// with the P-frame's.
TEST(OrderCountLedgerTest, OrderCountsThatArePlacesLoseFramesHandedOnOutOfPlace) {
  const struct {
    const char* what;
    std::vector<std::string> events;
    std::string said;
  } cases[] = {
      {"a P-frame lost: the one before comes late",
       {"p?o0", "p?o3", "p?o1", "p?o2", "p?",  "log4", "p?o4", "p?o5", "p?o9", "p?o7", "p?o8",
        "f?0k", "f?2",  "f?3",  "f?5",  "f?6", "f?1",  "f?8",  "f?9",  "f?7",  "end"},
       "frame ?0, frame ?2, frame ?3, those before damaged, lost ?, damaged ?5, damaged ?6, drop ?1, those before "
       "damaged, lost ?, damaged ?8, damaged ?9, damaged ?7, "},
      {"the first picture's place, with the step not yet known from the packets",
       {"p?o0", "p?o3", "p?o1", "p?o2", "f?2", "f?3", "f?0k", "end"},
       "those before damaged, lost ?, damaged ?2, damaged ?3, drop ?0, "},
      {"an open group of pictures first, whose leading B-frames the decoder skips",
       {"p?o2", "p?o0", "p?o1", "p?o5", "p?o3", "p?o4", "f?0k", "f?4", "f?5", "f?3", "end"},
       "frame ?0, frame ?4, frame ?5, frame ?3, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events, 1.0, true), c.said) << c.what;
}

}  // namespace
}  // namespace platform
