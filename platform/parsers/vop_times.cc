/*
 * Scans a packet or extradata for start codes and lets each known header act on shared state: a
 * layer header sets the clock, a group header the whole seconds, and the first picture header
 * joins both with its tick into the returned time. The state outlives a call, so data has to come
 * in decoding order. A group or picture header that fails its checks changes none of it.
 */
#include "platform/parsers/vop_times.h"

#include "platform/parsers/bit_reader.h"
#include "platform/parsers/start_code.h"

namespace platform {
namespace {

constexpr uint8_t kFirstLayerStart = 0x20;
constexpr uint8_t kLastLayerStart = 0x2f;
constexpr uint8_t kGroupStart = 0xb3;
constexpr uint8_t kPictureStart = 0xb6;
constexpr uint32_t kExtendedAspectRatio = 15;
constexpr uint32_t kRectangularShape = 0;
constexpr uint32_t kGrayscaleShape = 3;
constexpr uint32_t kBFrame = 2;
constexpr uint32_t kSpriteFrame = 3;

// The bits of a count of ticks below `resolution`, at least one.
int TickBits(uint32_t resolution) {
  // 25 ticks need 5 bits, as 32 is the first power of two not below 25, and 30000 need 15.
  int bits = 1;
  while (bits < 16 && (1u << bits) < resolution) ++bits;
  return bits;
}

}  // namespace

std::optional<int64_t> VopTimes::Read(const uint8_t* data, size_t size) {
  std::optional<int64_t> time;
  int pictures = 0;
  bool readable = false;
  for (size_t i = FindStartCode(data, size, 0); i < size; i = FindStartCode(data, size, i + 4)) {
    const uint8_t code = data[i + 3];
    BitReader header(data + i + 4, size - i - 4);
    if (code >= kFirstLayerStart && code <= kLastLayerStart) {
      header.Skip(1 + 8);  // random_accessible_vol, video_object_type_indication
      uint32_t version = 1;
      if (header.Flag()) {
        version = header.Bits(4);
        header.Skip(3);  // video_object_layer_priority
      }
      if (header.Bits(4) == kExtendedAspectRatio) header.Skip(16);
      if (header.Flag()) {
        header.Skip(2 + 1);                  // chroma_format, low_delay
        if (header.Flag()) header.Skip(79);  // vbv_parameters
      }
      const uint32_t shape = header.Bits(2);
      if (shape == kGrayscaleShape && version != 1) header.Skip(4);
      const bool marker = header.Flag();
      const uint32_t resolution = header.Bits(16);
      // Nothing is stored before this check, so a broken layer header leaves the former clock in
      // force.
      if (!marker || !header.Flag() || resolution == 0 || header.Failed()) continue;
      resolution_ = resolution;
      tickBits_ = TickBits(resolution);
      if (header.Flag()) header.Skip(tickBits_);  // fixed_vop_time_increment
      // A rectangle's size between markers, interlacing, then whether the
      // layer has sprites at all.
      sprites_ = true;
      if (shape != kRectangularShape) continue;
      bool markers = true;
      for (int side = 0; side < 2; ++side) {
        // The flag is read first, so that its bit is consumed even when an earlier marker was
        // missing.
        markers = header.Flag() && markers;
        header.Skip(13);
      }
      markers = header.Flag() && markers;
      header.Skip(2);  // interlaced, obmc_disable
      const uint32_t sprites = header.Bits(version == 1 ? 1 : 2);
      if (markers && !header.Failed()) sprites_ = sprites != 0;
    } else if (code == kGroupStart) {
      const uint32_t hours = header.Bits(5);
      const uint32_t minutes = header.Bits(6);
      const bool marker = header.Flag();
      const uint32_t seconds = header.Bits(6);
      if (marker && !header.Failed()) seconds_ = hours * 3600 + minutes * 60 + seconds;
    } else if (code == kPictureStart && pictures++ == 0 && resolution_ > 0) {
      const uint32_t type = header.Bits(2);
      // A sprite picture in a layer without sprites is damage.
      if (type == kSpriteFrame && !sprites_) continue;
      int64_t elapsed = 0;
      while (header.Flag()) ++elapsed;
      const bool marker = header.Flag();
      const uint32_t tick = header.Bits(tickBits_);
      const bool closingMarker = header.Flag();
      const bool coded = header.Flag();
      // Two markers and a tick within the second, or the header is damage.
      if (!marker || !closingMarker || tick >= resolution_ || header.Failed()) continue;
      readable = true;
      int64_t seconds = secondsBefore_ + elapsed;
      if (type != kBFrame) {
        // Saved before `elapsed` is added. At 25 ticks, a reference at 23 and then one with
        // elapsed 1 and tick 1 (time 26) leave 0 here, so a B-frame with elapsed 0 and tick 24
        // gets 24.
        secondsBefore_ = seconds_;
        seconds = seconds_ += elapsed;
      }
      if (coded) time = seconds * resolution_ + tick;
    }
  }
  // A picture counts even when no clock is known or its header is damaged; a second one is counted
  // but not read, so `time` stays the first's.
  whole_ = pictures == 1 && readable;
  return time;
}

}  // namespace platform
