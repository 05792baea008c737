#include "platform/decode/frame_ledger.h"

namespace platform {

FrameLedger::FrameLedger(double step, bool countsPlaces, bool timed)
    : timed_(timed), timestamps_(step), orders_(countsPlaces) {}

int64_t FrameLedger::Read(const AVPacket& packet, int64_t order, bool passed) {
  const int64_t read = reads_;
  if ((packet.flags & AV_PKT_FLAG_CORRUPT) != 0) RecordDemuxerDamage();
  ++reads_;
  // An edit list's discarded packets give no frame.
  if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0) return read;
  if (packet.pts == kUnknown) timed_ = false;
  if (timed_) {
    timestamps_.Read(packet, read, passed);
  } else {
    orders_.Read(read, order);
  }
  return read;
}

void FrameLedger::ReferencesLost(int64_t read, int64_t lost, bool restarts) {
  if (!timed_) orders_.ReferencesLost(read, lost, restarts, window_);
}

void FrameLedger::RecordDemuxerDamage(bool reachesTheLast) {
  window_.Open(timed_ ? timestamps_.LastWholeBeforeDamage() : kUnknown, reads_, reads_);
  if (reachesTheLast) DecoderLogged(reads_ - 1);
}

void FrameLedger::DecoderLogged(int64_t read) {
  if (read < 0 || read >= reads_) return;
  window_.Logged(read);
  window_.OpenSpreading(LastHanded(), read, read);
}

bool FrameLedger::RecordFailure(int64_t sent) {
  // Frame threads report a failure some frames late: any frame still to
  // come out may be one it took. The packet it failed on is the first one
  // still to come out that the decoder logged errors on, if it did, else
  // any up to the one being sent: a keyframe read after that is decoded
  // after it.
  const int64_t pending = FirstPending();
  int64_t failed = sent >= 0 ? sent : reads_ - 1;
  const int64_t logged = window_.TakeFirstLogged(pending, failed);
  if (logged != kUnknown) failed = logged;
  window_.OpenSpreading(LastHanded(), pending, failed + 1);
  if (timed_) return false;
  orders_.CountFailure();
  return true;
}

FrameLedger::Arrival FrameLedger::Received(const AVFrame& frame, std::vector<Slot>* lost) {
  lost->clear();
  const bool corrupt = (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame.decode_error_flags != 0;
  if (frame.pts == kUnknown) timed_ = false;
  return timed_ ? timestamps_.Received(frame, corrupt, reads_, window_, lost)
                : orders_.Received(frame, corrupt, reads_, window_, lost);
}

void FrameLedger::Ended(std::vector<Slot>* lost) {
  lost->clear();
  if (timed_) {
    timestamps_.Ended(window_, lost);
  } else {
    orders_.Ended(window_, lost);
  }
}

}  // namespace platform
