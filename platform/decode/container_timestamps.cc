#include "platform/decode/container_timestamps.h"

#include <cmath>
#include <string_view>

#include "platform/decode/keyframe_seek.h"
#include "platform/parsers/jpeg_pictures.h"

namespace platform {

ContainerTimestamps::ContainerTimestamps(AVFormatContext& input, int index, double step)
    : stream_(input.streams[index]),
      step_(step),
      numberedByIndex_(std::string_view(input.iformat->name) == "avi" && KeyframeSeek::IndexedFrames(*stream_) >= 0),
      jpegCounted_(KeyframeSeek::CountsPackets(input) && stream_->codecpar->codec_id == AV_CODEC_ID_MJPEG) {}

ContainerTimestamps::Repair ContainerTimestamps::Mend(AVPacket& packet) {
  Repair repair{false, false};
  // The index lists each chunk by its header, 8 bytes before the packet's
  // data.
  if (numberedByIndex_ && packet.pos >= 8) {
    const int64_t indexed = KeyframeSeek::IndexedTimestamp(*stream_, packet.pos - 8);
    if (indexed != AV_NOPTS_VALUE && packet.pts == AV_NOPTS_VALUE) {
      // A chunk without a time of its own (a picture that B-frames follow
      // in decoding order) is shown later than its place in the index,
      // which is a place in decoding order: it takes that as its decoding
      // time only, and says nothing of the count.
      packet.dts = indexed;
    } else if (indexed != AV_NOPTS_VALUE && indexed != packet.pts) {
      // Where the count slips, chunks were skipped.
      repair.skipped = indexed - packet.pts != countSlip_;
      countSlip_ = indexed - packet.pts;
      packet.pts = indexed;
      packet.dts = indexed;
    }
  }
  if (!jpegCounted_) return repair;
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += jpegSlip_;
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += jpegSlip_;
  const int pictures = JpegPictures(packet.data, static_cast<size_t>(packet.size));
  if (pictures > 1) {
    repair.joined = true;
    jpegSlip_ += (pictures - 1) * (packet.duration > 0 ? packet.duration : std::llround(step_));
  }
  return repair;
}

}  // namespace platform
