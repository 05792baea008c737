#include "platform/decode/transport_stream_tail.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {
namespace {

constexpr uint8_t kSync = 0x47;
// The packets before the cut whose sync bytes tell the packet size.
constexpr int kPacketsChecked = 3;
constexpr std::array<int, 3> kPacketSizes{188, 192, 204};
// Enough for the packets checked and the cut one, of the largest size.
constexpr int kTail = 204 * (kPacketsChecked + 1);

}  // namespace

bool TransportStreamCut(AVFormatContext& input, int index) {
  AVIOContext* pb = input.pb;
  if (std::string_view(input.iformat->name) != "mpegts" || pb == nullptr || (pb->seekable & AVIO_SEEKABLE_NORMAL) == 0)
    return false;
  const int64_t size = avio_size(pb);
  if (size < kTail) return false;
  std::array<uint8_t, kTail> tail{};
  const int64_t at = avio_tell(pb);
  const bool read = avio_seek(pb, size - kTail, SEEK_SET) >= 0 && avio_read(pb, tail.data(), kTail) == kTail;
  if (avio_seek(pb, at, SEEK_SET) < 0 || !read) return false;
  for (const int packet : kPacketSizes) {
    // An M2TS packet starts with 4 bytes of time before its sync byte.
    const int sync = packet == 192 ? 4 : 0;
    const int cut = static_cast<int>(size % packet);
    bool whole = true;
    for (int k = 1; k <= kPacketsChecked; ++k) whole = whole && tail[kTail - cut - k * packet + sync] == kSync;
    if (!whole) continue;
    if (cut == 0) return false;
    const int start = kTail - cut + sync;
    // Too little of the cut packet to tell its stream: the file was cut
    // all the same, the stream's last picture most likely with it.
    if (cut < sync + 3) return true;
    if (tail[start] != kSync) return false;
    const int pid = ((tail[start + 1] & 0x1f) << 8) | tail[start + 2];
    return pid == input.streams[index]->id;
  }
  return false;
}

}  // namespace platform
