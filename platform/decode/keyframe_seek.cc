#include "platform/decode/keyframe_seek.h"

#include <algorithm>
#include <string_view>

#include "media/media_types.h"

namespace platform {
namespace {

bool IsKey(const AVIndexEntry& entry) { return (entry.flags & AVINDEX_KEYFRAME) != 0; }
bool IsDiscarded(const AVIndexEntry& entry) { return (entry.flags & AVINDEX_DISCARD_FRAME) != 0; }

// Where av_seek_frame goes to land at or before a packet: its decoding
// time, which comes first, where the container gives one.
int64_t SeekTarget(int64_t pts, int64_t dts) {
  if (dts == AV_NOPTS_VALUE) return pts;
  return pts == AV_NOPTS_VALUE ? dts : std::min(pts, dts);
}

}  // namespace

KeyframeSeek::KeyframeSeek(AVFormatContext* input, int index)
    : input_(input), index_(index), stream_(input->streams[index]) {}

int64_t KeyframeSeek::IndexedFrames(AVStream& stream) {
  const int entries = avformat_index_get_entries_count(&stream);
  if (entries <= 0 || entries != stream.nb_frames) return -1;
  int64_t frames = 0;
  for (int i = 0; i < entries; ++i) {
    if (!IsDiscarded(*avformat_index_get_entry(&stream, i))) ++frames;
  }
  return frames;
}

int64_t KeyframeSeek::IndexedTimestamp(AVStream& stream, int64_t pos) {
  // The entries of one stream lie in the file in their order.
  int low = 0;
  int high = avformat_index_get_entries_count(&stream);
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const AVIndexEntry* entry = avformat_index_get_entry(&stream, middle);
    if (entry->pos == pos) return entry->timestamp;
    if (entry->pos < pos) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return AV_NOPTS_VALUE;
}

bool KeyframeSeek::CountsPackets(const AVFormatContext& input) {
  return (input.iformat->flags & AVFMT_NOTIMESTAMPS) != 0 || std::string_view(input.iformat->name).ends_with("_pipe");
}

int64_t KeyframeSeek::FramesBeforeKeyframeAt(AVFormatContext* input, int index, int64_t timestamp) {
  // Keyframes whose packets are read for their times, the last first, at most.
  constexpr size_t kMostKeyframesRead = 8;
  if (CountsPackets(*input)) return 0;
  AVStream& stream = *input->streams[index];
  PacketPtr packet(av_packet_alloc());
  if (packet == nullptr) return 0;
  const auto next = [&] {
    while (av_read_frame(input, packet.get()) >= 0) {
      if (packet->stream_index == index) return true;
      av_packet_unref(packet.get());
    }
    return false;
  };
  if (IndexedFrames(stream) >= 0) {
    struct Key {
      const AVIndexEntry* entry;
      int64_t framesBefore;
    };
    std::vector<Key> keys;
    int64_t frames = 0;
    const int entries = avformat_index_get_entries_count(&stream);
    for (int i = 0; i < entries; ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(&stream, i);
      // Decoded after the time, and so shown after it too.
      if (entry->timestamp > timestamp) break;
      if (IsKey(*entry)) keys.push_back({entry, frames});
      if (!IsDiscarded(*entry)) ++frames;
    }
    for (size_t k = keys.size(); k-- > 0 && keys.size() - k <= kMostKeyframesRead;) {
      const AVIndexEntry& entry = *keys[k].entry;
      if (av_seek_frame(input, index, entry.timestamp, AVSEEK_FLAG_BACKWARD) < 0) return 0;
      bool found = false;
      while (!found && next()) {
        found = packet->pos == entry.pos;
        const bool past = packet->pos > entry.pos;
        const int64_t pts = packet->pts;
        av_packet_unref(packet.get());
        if (found && pts != AV_NOPTS_VALUE && pts <= timestamp) return keys[k].framesBefore;
        if (past) break;
      }
    }
    return 0;
  }
  int64_t frames = 0;
  int64_t chosen = 0;
  while (next()) {
    const Record record = RecordOf(*packet);
    av_packet_unref(packet.get());
    const PacketMark& mark = record.mark;
    if (mark.dts != AV_NOPTS_VALUE ? mark.dts > timestamp
                                   : record.key && mark.pts != AV_NOPTS_VALUE && mark.pts > timestamp) {
      break;
    }
    if (record.key && mark.pts != AV_NOPTS_VALUE && mark.pts <= timestamp) chosen = frames;
    if (!record.discard) ++frames;
  }
  return chosen;
}

int64_t KeyframeSeek::IndexedKeyframeBefore(AVStream& stream, int64_t timestamp, int64_t readTo) {
  int64_t frames = 0;
  int64_t chosen = -1;
  const int entries = avformat_index_get_entries_count(&stream);
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry& entry = *avformat_index_get_entry(&stream, i);
    if (entry.timestamp > timestamp) break;
    if (IsKey(entry) && entry.timestamp > readTo) chosen = frames;
    if (!IsDiscarded(entry)) ++frames;
  }
  return chosen;
}

HRESULT KeyframeSeek::Seek(int64_t first, AVPacket* packet, SeekPoint* point) {
  *point = SeekPoint{};
  // A pipe or a FIFO can't be read twice: it is decoded from where it is.
  if (input_->pb == nullptr || (input_->pb->seekable & AVIO_SEEKABLE_NORMAL) == 0) return S_FALSE;
  if (!ReadPacket(packet)) return S_FALSE;
  const Record start = RecordOf(*packet);
  origin_ = start.mark;
  originKey_ = start.key;
  moved_ = false;
  // A stream without timestamps (raw H.264), or with those libavformat
  // makes up by counting packets, shows no seek to be exact: it is decoded
  // from its first packet, read already.
  if (CountsPackets(*input_) || (start.mark.pts == AV_NOPTS_VALUE && start.mark.dts == AV_NOPTS_VALUE)) return S_OK;
  if (Find(first, true, start, point) == Found::kKeyframe) {
    av_packet_unref(packet);
    if (SeekToPacket(point->keyframe, packet)) return S_OK;
  }
  *point = SeekPoint{};
  // Still at the first packet: the decode starts with it.
  if (!moved_) return S_OK;
  av_packet_unref(packet);
  return Rewind(packet);
}

HRESULT KeyframeSeek::SeekAhead(int64_t first, bool wanted, AVPacket* packet, SeekPoint* point) {
  *point = SeekPoint{};
  if (origin_.pos < 0 && origin_.seekTo == AV_NOPTS_VALUE) return S_FALSE;
  const Record start{origin_, originKey_, false};
  if (IndexedFrames(*stream_) >= 0 && Find(first, wanted, start, point) == Found::kKeyframe &&
      SeekToPacket(point->keyframe, packet)) {
    return S_OK;
  }
  *point = SeekPoint{};
  return S_FALSE;
}

HRESULT KeyframeSeek::Rewind(AVPacket* packet) {
  return SeekToPacket(origin_, packet) ? S_OK : VFW_E_INVALID_FILE_FORMAT;
}

void KeyframeSeek::RememberStart(const AVPacket& packet) {
  if (origin_.pos >= 0 || origin_.seekTo != AV_NOPTS_VALUE) return;
  const Record record = RecordOf(packet);
  origin_ = record.mark;
  originKey_ = record.key;
}

KeyframeSeek::Found KeyframeSeek::Find(int64_t first, bool wanted, const Record& start, SeekPoint* point) {
  // A first frame among a keyframe's leading ones is reached from the
  // keyframe before, once.
  for (int tries = 0; tries < 2; ++tries) {
    if (tries > 0) {
      PacketPtr packet(av_packet_alloc());
      if (packet == nullptr || !SeekToPacket(start.mark, packet.get())) return Found::kUnproven;
    }
    Window window;
    Found found = FromIndex(first, start, &window);
    if (found == Found::kUnproven && IndexedFrames(*stream_) < 0) found = FromPackets(first, start, &window);
    if (found != Found::kKeyframe) return found;
    if (!Check(window, first, point)) return Found::kUnproven;
    if (!wanted || point->number <= first) return Found::kKeyframe;
    first = window.number - 1;
  }
  return Found::kUnproven;
}

KeyframeSeek::Found KeyframeSeek::FromIndex(int64_t first, const Record& start, Window* window) {
  if (IndexedFrames(*stream_) < 0 || !start.key) return Found::kUnproven;
  const int entries = avformat_index_get_entries_count(stream_);
  int before = -1;  // the keyframe before the chosen one
  int chosen = 0;
  int after = entries;
  int64_t frames = 0;
  int64_t chosenNumber = 0;
  int64_t last = INT64_MIN;
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry& entry = *avformat_index_get_entry(stream_, i);
    if (entry.size <= 0 || entry.timestamp <= last || (i == 0 && !IsKey(entry))) return Found::kUnproven;
    last = entry.timestamp;
    if (IsKey(entry)) {
      if (frames > first) {
        after = i;
        break;
      }
      before = i == 0 ? -1 : chosen;
      chosen = i;
      chosenNumber = frames;
    }
    if (!IsDiscarded(entry)) ++frames;
  }
  if (chosen == 0) return Found::kStart;

  // The packets of the index's entries are found by their decoding times.
  const int64_t from = avformat_index_get_entry(stream_, before)->timestamp;
  PacketPtr packet(av_packet_alloc());
  if (packet == nullptr || !SeekToPacket({-1, AV_NOPTS_VALUE, from, from}, packet.get())) return Found::kUnproven;
  for (int i = before; i < after; ++i) {
    if (i > before && !ReadPacket(packet.get())) return Found::kUnproven;
    const Record record = RecordOf(*packet);
    av_packet_unref(packet.get());
    // The packets come in the index's order, or the index is not the file's.
    if (record.mark.dts != avformat_index_get_entry(stream_, i)->timestamp) return Found::kUnproven;
    window->records.push_back(record);
  }
  window->chosen = static_cast<size_t>(chosen - before);
  window->number = chosenNumber;
  return Found::kKeyframe;
}

KeyframeSeek::Found KeyframeSeek::FromPackets(int64_t first, const Record& start, Window* window) {
  if (!start.key) return Found::kUnproven;
  PacketPtr packet(av_packet_alloc());
  if (packet == nullptr) return Found::kUnproven;
  int64_t frames = 0;
  int64_t lastDts = AV_NOPTS_VALUE;
  for (Record record = start;; record = RecordOf(*packet), av_packet_unref(packet.get())) {
    if (record.mark.dts != AV_NOPTS_VALUE) {
      if (lastDts != AV_NOPTS_VALUE && record.mark.dts <= lastDts) return Found::kUnproven;
      lastDts = record.mark.dts;
    }
    if (record.key) {
      if (frames > first) break;
      // The keyframe chosen so far becomes the one before.
      window->records.erase(window->records.begin(),
                            window->records.begin() + static_cast<std::ptrdiff_t>(window->chosen));
      window->chosen = window->records.size();
      window->number = frames;
    }
    window->records.push_back(record);
    if (!record.discard) ++frames;
    if (!ReadPacket(packet.get())) break;
  }
  return window->chosen == 0 ? Found::kStart : Found::kKeyframe;
}

bool KeyframeSeek::Check(const Window& window, int64_t first, SeekPoint* point) {
  const Record& key = window.records[window.chosen];
  if (key.mark.pos < 0) return false;
  if (key.discard) return false;
  int64_t shownBefore = INT64_MIN;
  int64_t leading = 0;
  std::vector<int64_t> times;
  for (size_t i = 0; i < window.records.size(); ++i) {
    const Record& record = window.records[i];
    if (record.mark.pts == AV_NOPTS_VALUE) return false;
    if (record.discard) continue;
    // A frame decoded after the keyframe but shown before it needs frames
    // from before the keyframe: it leads the keyframe, as does every
    // frame decoded before the keyframe.
    if (i < window.chosen || record.mark.pts < key.mark.pts) {
      shownBefore = std::max(shownBefore, record.mark.pts);
      if (i > window.chosen) ++leading;
      continue;
    }
    times.push_back(record.mark.pts);
  }
  std::sort(times.begin(), times.end());
  if (std::adjacent_find(times.begin(), times.end()) != times.end()) return false;
  // A frame from before the keyframe shown after it.
  if (shownBefore >= key.mark.pts) return false;
  // The keyframe's own time at least is checked, where the first frame
  // wanted lies before it.
  const int64_t number = window.number + leading;
  times.resize(std::clamp<int64_t>(std::max(first, number) - number + 1, 0, static_cast<int64_t>(times.size())));
  point->keyframe = key.mark;
  point->number = number;
  point->leading = leading;
  point->times = std::move(times);
  point->shownBefore = shownBefore;
  return true;
}

bool KeyframeSeek::ReadPacket(AVPacket* packet) {
  for (;;) {
    if (av_read_frame(input_, packet) < 0) return false;
    moved_ = true;
    if (packet->stream_index == index_) return true;
    av_packet_unref(packet);
  }
}

bool KeyframeSeek::SeekToPacket(const PacketMark& mark, AVPacket* packet) {
  // A packet without timestamps is found by its place in the file.
  const bool byPlace = mark.seekTo == AV_NOPTS_VALUE && mark.pos >= 0;
  if ((mark.seekTo == AV_NOPTS_VALUE && !byPlace) || (mark.pos < 0 && mark.dts == AV_NOPTS_VALUE)) return false;
  moved_ = true;
  if (byPlace ? av_seek_frame(input_, index_, mark.pos, AVSEEK_FLAG_BYTE) < 0
              : av_seek_frame(input_, index_, mark.seekTo, AVSEEK_FLAG_BACKWARD) < 0) {
    return false;
  }
  while (ReadPacket(packet)) {
    const bool same = (mark.pos < 0 || packet->pos == mark.pos) &&
                      (mark.pts == AV_NOPTS_VALUE || packet->pts == mark.pts) &&
                      (mark.dts == AV_NOPTS_VALUE || packet->dts == mark.dts);
    if (same) return true;
    // Packets come in decoding order: past the mark, it isn't there.
    const bool past = mark.pos >= 0 ? packet->pos > mark.pos : packet->dts > mark.dts;
    av_packet_unref(packet);
    if (past) return false;
  }
  return false;
}

KeyframeSeek::Record KeyframeSeek::RecordOf(const AVPacket& packet) {
  return {{packet.pos, packet.pts, packet.dts, SeekTarget(packet.pts, packet.dts)},
          (packet.flags & AV_PKT_FLAG_KEY) != 0,
          (packet.flags & AV_PKT_FLAG_DISCARD) != 0};
}

}  // namespace platform
