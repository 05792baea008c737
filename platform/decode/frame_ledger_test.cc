#include "platform/decode/frame_ledger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ffmpeg/packet_place.h"

namespace platform {
namespace {

// What happens to a stream, one event a step: a packet read ("p<pts>" or
// "p<pts>/<dts>", "c" after it for one marked corrupt, "x" for one an edit
// list discards; "p?" for one without timestamps, "p?o<n>" for one whose
// picture has the order count n, then "i" for an IDR picture, where the
// frame numbers start again, and "n<k>" for one whose frame number shows k
// reference pictures lost before it, "n?" for one whose number can't be
// read), damage the demuxer reports ("demux"), a failure of the
// decoder ("fail", or "fail<k>" while it was sent the kth packet read),
// errors the decoder logged on the kth packet read ("log<k>"), a frame
// decoded ("f<pts>", or "f?<k>" for one without a timestamp from the kth
// packet read; "k" after it for a keyframe, "c" for one marked corrupt,
// both may be), and the end ("end"). The ledger's
// answers are written down as text: "those before damaged" where the frames
// handed on before may predict from a picture lost, "lost <pts>" for each
// lost frame, then
// "frame <pts>" for one handed on, "damaged <pts>" for one handed on from
// damaged data, or "drop <pts>"; "restart" in front of the first of a new
// run of timestamps.
std::string Play(const std::vector<std::string>& events, double step = 1.0, bool countsPlaces = false) {
  FrameLedger ledger(step, countsPlaces);
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  std::vector<FrameLedger::Slot> lost;
  std::string said;
  const auto write = [&said](const FrameLedger::Slot& slot, const char* what) {
    if (slot.restarts) said += "restart ";
    said += std::string(what) + " " + (slot.pts == AV_NOPTS_VALUE ? "?" : std::to_string(slot.pts)) + ", ";
  };
  for (const std::string& event : events) {
    if (event == "demux") {
      ledger.Damaged();
    } else if (event.starts_with("fail")) {
      const int64_t sent = event.size() > 4 ? std::stoll(event.substr(4)) : -1;
      if (ledger.Failed(sent)) write({AV_NOPTS_VALUE, false}, "lost");
    } else if (event.starts_with("log")) {
      ledger.DecoderLogged(std::stoll(event.substr(3)));
    } else if (event == "end") {
      ledger.Ended(&lost);
      for (const auto& slot : lost) write(slot, "lost");
    } else if (event[0] == 'p') {
      size_t used = 0;
      const int64_t pts = event[1] == '?' ? AV_NOPTS_VALUE : std::stoll(event.substr(1), &used);
      if (event[1] == '?') used = 1;
      packet->pts = pts;
      packet->dts = pts;
      packet->duration = std::llround(step);
      packet->flags = 0;
      std::string rest = event.substr(1 + used);
      if (!rest.empty() && rest[0] == '/') {
        size_t dtsUsed = 0;
        packet->dts = std::stoll(rest.substr(1), &dtsUsed);
        rest = rest.substr(1 + dtsUsed);
      }
      if (rest == "c") packet->flags |= AV_PKT_FLAG_CORRUPT;
      if (rest == "x") packet->flags |= AV_PKT_FLAG_DISCARD;
      size_t orderUsed = 0;
      const int64_t order = rest.starts_with("o") ? std::stoll(rest.substr(1), &orderUsed) : AV_NOPTS_VALUE;
      const int64_t read = ledger.Read(*packet, order);
      if (order != AV_NOPTS_VALUE) {
        rest = rest.substr(1 + orderUsed);
        const size_t numbered = rest.find('n');
        const int64_t lost = numbered == std::string::npos ? 0
                             : rest[numbered + 1] == '?'   ? -1
                                                           : std::stoll(rest.substr(numbered + 1));
        ledger.ReferencesLost(read, lost, rest.find('i') != std::string::npos);
      }
    } else {
      size_t used = 0;
      av_frame_unref(frame.get());
      frame->pts = event[1] == '?' ? AV_NOPTS_VALUE : std::stoll(event.substr(1), &used);
      if (event[1] == '?') used = 1;
      std::string rest = event.substr(1 + used);
      if (event[1] == '?') {
        size_t readUsed = 0;
        SetPacketPlace(frame.get(), std::stoll(rest, &readUsed));
        rest = rest.substr(readUsed);
      }
#ifdef AV_FRAME_FLAG_KEY
      if (rest.find('k') != std::string::npos) frame->flags |= AV_FRAME_FLAG_KEY;
#else
      frame->key_frame = rest.find('k') != std::string::npos;
#endif
      frame->decode_error_flags = rest.find('c') != std::string::npos ? FF_DECODE_ERROR_CONCEALMENT_ACTIVE : 0;
      const FrameLedger::Arrival arrival = ledger.Received(*frame, &lost);
      if (arrival.damagesThoseBefore) said += "those before damaged, ";
      for (const auto& slot : lost) write(slot, "lost");
      write({frame->pts, arrival.restarts}, !arrival.keep ? "drop" : arrival.damaged ? "damaged" : "frame");
    }
  }
  return said;
}

TEST(FrameLedgerTest, FramesOfGoodStreamsGoOnAsTheyCome) {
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
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

TEST(FrameLedgerTest, FramesLostToDamageKeepTheirPlaces) {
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
      {"a stream without timestamps counts the failures",
       {"p?", "p?", "p?", "f?0k", "fail", "f?2", "end"},
       "frame ?, lost ?, damaged ?, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

// Frames decoded after damage predict from it: they are marked damaged up
// to a whole keyframe read after the damaged packet, however late the
// decoder tells of it.
TEST(FrameLedgerTest, FramesDecodedAfterDamageAreDamagedUpToAWholeKeyframe) {
  const struct {
    const char* what;
    std::vector<std::string> events;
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
      {"a keyframe read after the packet the decoder failed on ends it",
       {"p0k", "p1k", "p2k", "f0k", "fail1", "f2k", "end"},
       "frame 0, lost 1, frame 2, "},
      {"a keyframe read before the decoder told of its failure ends nothing",
       {"p0", "p1", "p2k", "p3", "f0k", "fail", "f1", "f2k", "f3", "p4k", "f4k", "end"},
       "frame 0, damaged 1, damaged 2, damaged 3, frame 4, "},
      {"without timestamps, by the places of their packets: frames decoded before the damaged one but given "
       "after the decoder told of it are whole, and a keyframe read before it ends nothing",
       {"p?", "p?", "p?", "p?", "p?", "p?", "log3", "f?0k", "f?1", "f?2k", "f?3", "f?4", "f?5k", "end"},
       "frame ?, frame ?, frame ?, damaged ?, damaged ?, frame ?, "},
      {"or failed on, told late",
       {"p?", "p?", "p?", "p?", "p?", "p?", "f?0k", "fail4", "f?3", "f?4k", "f?5k", "end"},
       "frame ?, lost ?, damaged ?, damaged ?, frame ?, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

// A picture of a stream without timestamps that the demuxer's parser
// joined to the one before it (its start code damaged) leaves a gap in the
// order counts of the frames shown, the decoder saying nothing: each step
// skipped is a lost frame, in its place.
TEST(FrameLedgerTest, PicturesSkippedInTheOrderCountAreLost) {
  const struct {
    const char* what;
    std::vector<std::string> events;
    std::string said;
  } cases[] = {
      {"B-frames, and a count that starts again at an IDR picture",
       {"p?o0", "p?o6", "p?o2", "p?o4", "p?o0", "p?o4", "p?o2", "f?0k", "f?2", "f?3", "f?1", "f?4k", "f?6", "f?5",
        "end"},
       "frame ?, frame ?, frame ?, frame ?, frame ?, frame ?, frame ?, "},
      {"a picture lost without a word: the frames decoded after it are damaged, up to a keyframe read after",
       {"p?o0", "p?o6", "p?o4", "p?o12", "p?o8", "p?o10", "p?o0", "f?0k", "f?2", "f?1", "f?4", "f?5", "f?3", "f?6k",
        "end"},
       "frame ?, those before damaged, lost ?, damaged ?, damaged ?, damaged ?, damaged ?, damaged ?, frame ?, "},
      {"two in a row, the step known from the packets read before",
       {"p?o0", "p?o2", "p?o8", "p?o10", "f?0k", "f?1", "f?2", "f?3", "end"},
       "frame ?, frame ?, those before damaged, lost ?, lost ?, damaged ?, damaged ?, "},
      {"one the decoder failed on is counted once",
       {"p?o0", "p?o2", "p?o4", "p?o6", "f?0k", "fail2", "f?1", "f?3", "end"},
       "frame ?, lost ?, damaged ?, those before damaged, damaged ?, "},
      {"a gap wider than a run of lost pictures is the encoder's",
       {"p?o0", "p?o2", "p?o100", "f?0k", "f?1", "f?2", "end"},
       "frame ?, frame ?, frame ?, "},
      {"a damaged picture whose header can't be read is not written: the gap it leaves after it counts it",
       {"p?o0", "p?o2", "p?", "p?o6", "p?o8", "log2", "f?0k", "f?1", "f?2", "f?3", "f?4", "end"},
       "frame ?, frame ?, drop ?, those before damaged, lost ?, damaged ?, damaged ?, "},
      {"or the gap before it, where the decoder hands it on late",
       {"p?o0", "p?o3", "p?o1", "p?", "p?o6", "p?o4", "p?o5", "log3", "f?0k", "f?2", "f?1", "f?3", "f?5", "f?6", "f?4",
        "end"},
       "frame ?, frame ?, those before damaged, lost ?, damaged ?, drop ?, damaged ?, damaged ?, damaged ?, "},
      {"while damage lasts, a frame handed on a few steps back comes late: its place was counted when it passed",
       {"p?o0", "p?o3", "p?o1", "p?o2", "p?", "p?o4", "p?o5", "p?o7", "log4", "f?0k", "f?2", "f?3", "f?5", "f?6", "f?1",
        "f?7k", "end"},
       "frame ?, frame ?, frame ?, those before damaged, lost ?, damaged ?, damaged ?, drop ?, those before damaged, "
       "lost ?, damaged ?, "},
      {"a count reached by a jump (damage read as a count) says nothing of the gaps after it, up to a whole keyframe",
       {"p?o0", "p?o1", "p?o30", "p?o32", "p?o33", "p?o40", "p?o42", "log2", "f?0k", "f?1", "f?2", "f?3", "f?4", "f?5k",
        "f?6", "end"},
       "frame ?, frame ?, damaged ?, damaged ?, damaged ?, frame ?, those before damaged, lost ?, damaged ?, "},
      {"or, the last, the end",
       {"p?o0", "p?o1", "p?", "log2", "f?0k", "f?1", "f?2", "end"},
       "frame ?, frame ?, drop ?, lost ?, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

// H.264's frame numbers show a reference picture lost where the order
// counts don't: the one shown last before an IDR picture, or at the end,
// whose B-frames were decoded after it (told with the packet after the
// one whose number skipped). As many frames as the numbers show
// lost since they last started again, less those counted lost already in
// the run, are lost there; the frames decoded after the gap predict from
// the lost picture. A decoder that lost a reference picture may drop the
// frames after it up to the next keyframe without a word: the steps of the
// order counts of the pictures read and never handed on are lost frames.
// Numbers that can't be read, or order counts that start again where the
// numbers don't, count nothing.
TEST(FrameLedgerTest, ReferencePicturesLostBeforeTheOrderCountsStartAgainAreLostThere) {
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
       "frame ?, frame ?, frame ?, frame ?, damaged ?, damaged ?, lost ?, frame ?, frame ?, frame ?, "},
      {"the last picture of the stream", with(with(lastBeforeAnIdr, shown), {"end"}),
       "frame ?, frame ?, frame ?, frame ?, damaged ?, damaged ?, lost ?, "},
      {"one the order counts showed is counted once",
       {"p?o0i", "p?o4", "p?o2", "p?o6", "p?o12n1", "p?o10", "p?o0i", "f?0k", "f?2", "f?1", "f?3", "f?5", "f?4", "f?6k",
        "end"},
       "frame ?, frame ?, frame ?, damaged ?, those before damaged, lost ?, damaged ?, damaged ?, frame ?, "},
      {"so is one the decoder failed on",
       with(with(lastBeforeAnIdr, {"p?o0i"}), {"f?0k", "fail2", "f?3", "f?1", "f?4", "f?5", "f?6k", "end"}),
       "frame ?, lost ?, those before damaged, damaged ?, damaged ?, damaged ?, damaged ?, frame ?, "},
      {"a number that can't be read",
       with(with(lastBeforeAnIdr, {"p?o12n?", "p?o0i"}), with(shown, {"f?6", "f?7k", "end"})),
       "frame ?, frame ?, frame ?, frame ?, damaged ?, damaged ?, damaged ?, frame ?, "},
      {"frames the decoder dropped after the lost picture, up to the IDR picture",
       {"p?o0i", "p?o2", "p?o4", "p?o8", "p?o10n1", "p?o12", "p?o0i", "f?0k", "f?1", "f?2", "f?6k", "end"},
       "frame ?, frame ?, frame ?, lost ?, lost ?, lost ?, lost ?, frame ?, "},
      {"or the end",
       {"p?o0i", "p?o2", "p?o4", "p?o8", "p?o10n1", "f?0k", "f?1", "f?2", "end"},
       "frame ?, frame ?, frame ?, lost ?, lost ?, lost ?, "},
      {"order counts that start again where the numbers don't",
       with(with(lastBeforeAnIdr, {"p?o0"}), with(shown, {"f?6k", "end"})),
       "frame ?, frame ?, frame ?, frame ?, damaged ?, damaged ?, frame ?, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events), c.said) << c.what;
}

// MPEG video's order counts are the pictures' places in display order. A
// decoder that lost a P-frame hands on the reference before it late, after
// the B-frames shown after it: that frame's place has passed, and is lost
// with the P-frame's.
TEST(FrameLedgerTest, OrderCountsThatArePlacesLoseFramesHandedOnOutOfPlace) {
  const struct {
    const char* what;
    std::vector<std::string> events;
    std::string said;
  } cases[] = {
      {"a P-frame lost: the one before comes late",
       {"p?o0", "p?o3", "p?o1", "p?o2", "p?",  "log4", "p?o4", "p?o5", "p?o9", "p?o7", "p?o8",
        "f?0k", "f?2",  "f?3",  "f?5",  "f?6", "f?1",  "f?8",  "f?9",  "f?7",  "end"},
       "frame ?, frame ?, frame ?, those before damaged, lost ?, damaged ?, damaged ?, drop ?, those before damaged, "
       "lost ?, damaged ?, damaged ?, damaged ?, "},
      {"the first picture's place, with the step not yet known from the packets",
       {"p?o0", "p?o3", "p?o1", "p?o2", "f?2", "f?3", "f?0k", "end"},
       "those before damaged, lost ?, damaged ?, damaged ?, drop ?, "},
      {"an open group of pictures first, whose leading B-frames the decoder skips",
       {"p?o2", "p?o0", "p?o1", "p?o5", "p?o3", "p?o4", "f?0k", "f?4", "f?5", "f?3", "end"},
       "frame ?, frame ?, frame ?, frame ?, "},
  };
  for (const auto& c : cases) EXPECT_EQ(Play(c.events, 1.0, true), c.said) << c.what;
}

// A gap wider than any believable run of lost frames is a jump of the
// timestamps: only the packets seen in it count.
TEST(FrameLedgerTest, AJumpOfTheTimestampsIsNoRunOfLostFrames) {
  EXPECT_EQ(Play({"p0", "p1", "p100000000", "f0k", "fail", "f100000000", "end"}),
            "frame 0, lost 1, damaged 100000000, ");
  // Matroska's milliseconds: frames 33 or 34 ms apart at 30 a second.
  EXPECT_EQ(Play({"p0", "p33", "demux", "p133", "f0k", "f33", "f133", "end"}, 1000.0 / 30.0),
            "frame 0, frame 33, lost 66, lost 100, damaged 133, ");
}

}  // namespace
}  // namespace platform
