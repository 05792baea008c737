// When each picture of a raw MPEG-4 Part 2 stream (a .m4v file) is shown,
// from the stream itself. libavformat numbers such a stream's packets by
// their count, so a picture lost with its start code (its rest joined to
// the packet before) would shift the number of every frame after it. Each
// picture's header (VOP) holds its time: whole seconds counted from the
// picture before it (modulo_time_base) and a tick of the second, in the
// clock that the layer's header (VOL) sets, from a time code that a group
// header (GOV) may set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

class VopTimes {
 public:
  // Reads the headers of `data`, a packet or the stream's extradata, in
  // order. The time of the picture among them in ticks of the layer's
  // clock; none when there is none, when its header can't be read or comes
  // before any layer header, and for a picture that is not coded (it shows
  // no frame of its own).
  std::optional<int64_t> Read(const uint8_t* data, size_t size);

  // Whether the data read last held one picture's header, readable.
  bool Whole() const { return whole_; }

 private:
  // The layer's clock: its ticks a second, and the bits of a tick count.
  uint32_t resolution_ = 0;
  int tickBits_ = 0;
  // Whether the layer may have sprite pictures (S-VOPs), as far as its
  // header shows.
  bool sprites_ = true;
  // The whole seconds of the last picture that is not a B-frame, and of
  // the one before it: a B-frame's are counted from the one before, the
  // reference shown after it.
  int64_t seconds_ = 0;
  int64_t secondsBefore_ = 0;
  bool whole_ = true;
};

}  // namespace platform
