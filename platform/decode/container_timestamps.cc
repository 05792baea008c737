#include "platform/decode/container_timestamps.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/decode/keyframe_seek.h"
#include "platform/parsers/jpeg_pictures.h"
#include "platform/parsers/jpeg_scan.h"

namespace platform {
namespace {

// The pictures of a raw Motion JPEG stream whose scans are walked
// (WalkJpegScans, which takes about a third of a decode): those this
// small, and those that outgrow the packet before by more than an eighth,
// as a packet that holds the rest of the next picture does (damage in a
// larger picture that keeps it whole in size is not looked for).
constexpr size_t kAlwaysWalked = 16384;

// Whether an AVI's index lists every chunk of the stream that holds data:
// every chunk, or, where the stream has empty chunks (ffmpeg's copy puts
// them between frames to keep its times), which the index leaves out but
// counts in its places, all up to its last place less than a step from
// the stream's length.
bool IndexesEveryChunk(AVStream& stream) {
  if (KeyframeSeek::IndexedFrames(stream) >= 0) return true;
  const int entries = avformat_index_get_entries_count(&stream);
  if (entries <= 0 || stream.nb_frames <= 0) return false;
  int64_t step = 1;
  for (int i = 1; i < entries; ++i) {
    step = std::max(
        step, avformat_index_get_entry(&stream, i)->timestamp - avformat_index_get_entry(&stream, i - 1)->timestamp);
  }
  const int64_t last = avformat_index_get_entry(&stream, entries - 1)->timestamp;
  return last < stream.nb_frames && stream.nb_frames - last <= step;
}

}  // namespace

ContainerTimestamps::ContainerTimestamps(AVFormatContext& input, int index, double step)
    : stream_(input.streams[index]),
      step_(step),
      numberedByIndex_(std::string_view(input.iformat->name) == "avi" && IndexesEveryChunk(*stream_)),
      jpegCounted_(KeyframeSeek::CountsPackets(input) && stream_->codecpar->codec_id == AV_CODEC_ID_MJPEG) {}

ContainerTimestamps::Repair ContainerTimestamps::Mend(AVPacket& packet) {
  Repair repair{false, false, false};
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
  const size_t size = static_cast<size_t>(packet.size);
  const bool walked = size <= kAlwaysWalked || size > jpegSizeBefore_ + jpegSizeBefore_ / 8;
  jpegSizeBefore_ = size;
  size_t pictureSize = 0;
  const JpegScanEnd end = walked ? WalkJpegScans(packet.data, size, &pictureSize) : JpegScanEnd::kUnknown;
  const bool damaged = end == JpegScanEnd::kOverrun || end == JpegScanEnd::kDataAfter || end == JpegScanEnd::kBroken;
  // Damage keeps a packet's size (a block zeroed, a burst of noise): one
  // that holds what is left of pictures whose headers are gone is as many
  // pictures long as the last whole one. Where its first picture ends
  // whole, what follows its end is measured against that picture, the one
  // beside those lost: picture sizes change along a stream (a busier
  // scene, a rate control), and the whole packet measured against a
  // smaller picture before it counts one lost too many. Data after the
  // picture's end is another picture, however little of it is left.
  int64_t held = 1;
  if (end == JpegScanEnd::kDataAfter) {
    held = 1 + std::max<int64_t>(
                   1, std::llround(static_cast<double>(size - pictureSize) / static_cast<double>(pictureSize)));
  } else if (damaged && jpegWholeSize_ > 0) {
    held = std::llround(static_cast<double>(size) / static_cast<double>(jpegWholeSize_));
  }
  if (!damaged) jpegWholeSize_ = size;
  const int64_t lost = std::max<int64_t>(JpegPictures(packet.data, size) - 1, held - 1);
  if (lost > 0) {
    repair.joined = true;
    jpegSlip_ += lost * (packet.duration > 0 ? packet.duration : std::llround(step_));
  }
  // Damage in its own picture's data (the end of it, where the next
  // picture's start went with it).
  repair.damaged = end == JpegScanEnd::kOverrun || end == JpegScanEnd::kBroken;
  return repair;
}

}  // namespace platform
