// The tests' language for what happens to a stream on its way through the
// demuxer and the decoder, played to a FrameLedger as the decoder tells it
// (for the ledgers' tests only).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/decode/frame_ledger.h"
#include "platform/ffmpeg/packet_place.h"

namespace platform {

// What happens to a stream, one event a step: a packet read ("p<pts>" or
// "p<pts>/<dts>", "c" after it for one marked corrupt, "x" for one an edit
// list discards, "s" for one passed over (not given to the decoder); "p?" for one without timestamps, "p?o<n>" for one
// whose picture has the order count n, then "i" for an IDR picture, where the frame numbers start again, and "n<k>" for
// one whose frame number shows k reference pictures lost before it, "n?" for one whose number can't be read), damage
// the demuxer reports ("demux", or "demux<" found as it read on from the packet read last, which it may reach into),
// a failure of the decoder ("fail", or "fail<k>" while it was sent the kth packet read),
// errors the decoder logged on the kth packet read ("log<k>"), a frame
// decoded ("f<pts>", or "f?<k>" for one without a timestamp from the kth
// packet read; "k" after it for a keyframe, "c" for one marked corrupt,
// both may be), and the end ("end"). The ledger's
// answers are written down as text: "those before damaged" where the frames
// handed on before may predict from a picture lost, "lost <pts>" for each
// lost frame ("lost ?" without a timestamp), "passed <pts>" for each frame
// passed over, then "frame <pts>" for one
// handed on, "damaged <pts>" for one handed on from damaged data, or "drop
// <pts>", a frame without a timestamp named by its packet as in its event
// ("frame ?<k>"); "restart" in front of the first of a new segment of
// timestamps.
inline std::string Play(const std::vector<std::string>& events, double step = 1.0, bool countsPlaces = false) {
  FrameLedger ledger(step, countsPlaces);
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  std::vector<FrameLedger::Slot> lost;
  std::string said;
  const auto write = [&said](const FrameLedger::Slot& slot, const char* what, const std::string& unknown = "?") {
    if (slot.restarts) said += "restart ";
    said += std::string(what) + " " + (slot.pts == kUnknown ? unknown : std::to_string(slot.pts)) + ", ";
  };
  for (const std::string& event : events) {
    if (event.starts_with("demux")) {
      ledger.RecordDemuxerDamage(event == "demux<");
    } else if (event.starts_with("fail")) {
      const int64_t sent = event.size() > 4 ? std::stoll(event.substr(4)) : kUnknown;
      if (ledger.RecordFailure(sent)) write({kUnknown, false}, "lost");
    } else if (event.starts_with("log")) {
      ledger.DecoderLogged(std::stoll(event.substr(3)));
    } else if (event == "end") {
      ledger.Ended(&lost);
      for (const auto& slot : lost) write(slot, slot.passed ? "passed" : "lost");
    } else if (event[0] == 'p') {
      size_t used = 0;
      const int64_t pts = event[1] == '?' ? kUnknown : std::stoll(event.substr(1), &used);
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
      const int64_t order = rest.starts_with("o") ? std::stoll(rest.substr(1), &orderUsed) : kUnknown;
      const int64_t read = ledger.Read(*packet, order, rest == "s");
      if (order != kUnknown) {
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
      frame->pts = event[1] == '?' ? kUnknown : std::stoll(event.substr(1), &used);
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
      for (const auto& slot : lost) write(slot, slot.passed ? "passed" : "lost");
      write({frame->pts, arrival.restarts},
            !arrival.keep     ? "drop"
            : arrival.damaged ? "damaged"
                              : "frame",
            "?" + std::to_string(PacketPlace(*frame)));
    }
  }
  return said;
}

}  // namespace platform
