// Seeking to frame N of a stream, where frame N is the Nth frame a decode
// from the start gives: to the keyframe at or before it, found in the
// container's index where that lists every frame (mp4, mov, avi), else by
// reading, not decoding, the packets up to it (mkv, webm, ts, ...). A
// keyframe is taken only where the packets around it show that decoding
// from it gives the same frames with the same numbers and times: timestamps
// on every packet, none going back, no frame before the keyframe shown
// after it, frames discarded by an edit list counted out. The frames
// decoded after it but shown before it (an open GOP's leading pictures)
// can't be decoded whole from it: they are counted, never handed on, and a
// first frame among them is reached from the keyframe before. Elsewhere
// decoding starts at the stream's first packet.
#pragma once

#include <cstdint>
#include <vector>

#include "host/com_base.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// How a range that starts past frame 0 is reached: from a keyframe where
// that can be shown to be exact, or always by decoding from the start (the
// frames before the range are decoded and dropped).
enum class FrameSeeking { kKeyframe, kFromTheStart };

// A packet as found again after a seek: by its place in the file and its
// timestamps (those that are known).
struct PacketMark {
  int64_t pos = -1;
  int64_t pts = AV_NOPTS_VALUE;
  int64_t dts = AV_NOPTS_VALUE;
  // Where av_seek_frame is to go to land at or before it.
  int64_t seekTo = AV_NOPTS_VALUE;
};

// Where a decode of the frames from `first` on starts.
struct SeekPoint {
  // The packet decoding starts at; none (pos -1) for the stream's start.
  PacketMark keyframe;
  // The number of the first frame handed on from there, the keyframe's.
  int64_t number = 0;
  // The frames decoded after the keyframe but shown before it, whose
  // packets come after it and have earlier timestamps: numbered below it,
  // and not handed on.
  int64_t leading = 0;
  // The timestamps the frames from `number` up to `first` are to have, in
  // order: the decode checks them before it hands any frame on.
  std::vector<int64_t> times;
  // The latest timestamp of a frame numbered below `number` (the leading
  // ones too), as the packets around the keyframe show it; INT64_MIN for
  // none.
  int64_t shownBefore = INT64_MIN;
};

class KeyframeSeek {
 public:
  KeyframeSeek(AVFormatContext* input, int index);

  // The frames that a complete index lists, the discarded ones left out;
  // -1 when the container's index doesn't list every frame.
  static int64_t IndexedFrames(AVStream& stream);
  // The timestamp the index gives the packet at byte `pos` of the file;
  // AV_NOPTS_VALUE when no entry is there.
  static int64_t IndexedTimestamp(AVStream& stream, int64_t pos);
  // Whether the timestamps of `input` are libavformat's count of the
  // packets its parser cut (raw MPEG-2 or MPEG-4 video, a pipe of JPEG
  // pictures): a picture lost inside another packet is one the count
  // misses.
  static bool CountsPackets(const AVFormatContext& input);
  // The number of the frames decoded before the last keyframe shown at
  // `timestamp` (in the stream's time base) or before it: from the index
  // where it lists every frame, reading only keyframes' packets for their
  // presentation times, else from the packets up to the time; none is
  // decoded. No frame numbered below it is shown at the time or after it.
  // 0 where no keyframe is found so, or the stream's timestamps are only a
  // count. Reads `input` from where it is, and leaves it anywhere.
  static int64_t FramesBeforeKeyframeAt(AVFormatContext* input, int index, int64_t timestamp);

  // For a stream whose index lists every frame: the number of the last
  // keyframe decoded at or before `timestamp` and after `readTo` (the
  // decoding time of the last packet read), -1 where there is none. Reads
  // nothing; its presentation time is known only once it is sought.
  static int64_t IndexedKeyframeBefore(AVStream& stream, int64_t timestamp, int64_t readTo);

  // Leaves `input` where the decode of the frames from `first` (> 0) on
  // starts, with that point in *point; `packet` holds the first packet to
  // decode, or nothing when decoding goes on with the next packet read.
  // Fails only when the stream's start can't be found again.
  HRESULT Seek(int64_t first, AVPacket* packet, SeekPoint* point);
  // As Seek, from anywhere in a stream whose index lists every frame and
  // whose first packet is known (read by Seek, or RememberStart): S_FALSE
  // where the index shows no exact keyframe, leaving `input` anywhere.
  // Where not `wanted`, the frames before the keyframe at `first` are not,
  // its leading ones neither: the keyframe's number may be past it.
  HRESULT SeekAhead(int64_t first, bool wanted, AVPacket* packet, SeekPoint* point);
  // Back to the stream's first packet, which `packet` then holds.
  HRESULT Rewind(AVPacket* packet);
  // `packet` is the stream's first, read without a Seek: Rewind finds it.
  void RememberStart(const AVPacket& packet);

 private:
  struct Record {
    PacketMark mark;
    bool key;
    bool discard;
  };
  // The packets from the keyframe before the chosen one to the keyframe
  // after it: `chosen` is its place in `records`, `number` its frame's.
  struct Window {
    std::vector<Record> records;
    size_t chosen = 0;
    int64_t number = 0;
  };
  enum class Found { kKeyframe, kStart, kUnproven };

  // From the index, reading only the window's packets; kStart when the
  // first keyframe is the one. `start` is the stream's first packet.
  Found FromIndex(int64_t first, const Record& start, Window* window);
  // From reading the packets of the stream on from `start`.
  Found FromPackets(int64_t first, const Record& start, Window* window);
  // The point, when the window shows that decoding from its keyframe is
  // exact; its number may lie past `first` (a leading frame).
  static bool Check(const Window& window, int64_t first, SeekPoint* point);
  // The window and point for frame `first` from the stream's `start`, on
  // from the packet after it; kStart, or kUnproven (the input anywhere).
  // `wanted`: as SeekAhead's.
  Found Find(int64_t first, bool wanted, const Record& start, SeekPoint* point);

  // Reads the next packet of the stream; false at the end or on an error.
  bool ReadPacket(AVPacket* packet);
  // Seeks to the packet `mark` and reads up to it; false when it isn't
  // found there.
  bool SeekToPacket(const PacketMark& mark, AVPacket* packet);
  static Record RecordOf(const AVPacket& packet);

  AVFormatContext* const input_;
  const int index_;
  AVStream* const stream_;
  // The stream's first packet, and whether the input has been read past it.
  PacketMark origin_;
  bool originKey_ = false;
  bool moved_ = false;
};

}  // namespace platform
