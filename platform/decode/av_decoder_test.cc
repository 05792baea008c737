#include "platform/decode/av_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ffmpeg/lost_frame.h"
#include "testing/media_files.h"

namespace {

using platform::FrameRange;
using platform::FrameSeeking;

// Four seconds at 30 frames a second, a keyframe every 30.
const std::string kClip = "-f lavfi -i testsrc2=size=96x64:rate=30:duration=4 -g 30 ";
constexpr int64_t kAll = INT64_MAX;

// A frame as the decoder handed it on.
struct Handed {
  int64_t pts;
  double time;
  bool lost;
  bool damaged;  // marked as made from damaged data
  int64_t number;
};

// Decodes `range` of the file's video stream as the grab stream does, on a
// thread of its own, taking the frames out as they come; `rate`, where
// above 0, is kept (KeepRate).
std::vector<Handed> Decode(const std::string& path, FrameSeeking seeking, FrameRange range, HRESULT* result,
                           double rate = 0.0) {
  std::vector<Handed> handed;
  *result = E_FAIL;
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return handed;
  platform::InputFormatPtr input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return handed;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  std::unique_ptr<platform::AvDecoder> decoder;
  if (index < 0 || FAILED(platform::AvDecoder::Open(input.get(), index, seeking, &decoder))) return handed;
  platform::FrameQueue queue(4);
  decoder->KeepRate(rate);
  std::thread decoding([&] { decoder->Decode(queue, range); });
  for (;;) {
    AVFrame* frame = nullptr;
    double time = 0;
    int64_t number = -1;
    const auto popped = queue.Pop(std::chrono::seconds(20), &frame, &time, &number);
    if (popped != platform::FrameQueue::Popped::kFrame) {
      if (popped == platform::FrameQueue::Popped::kTimedOut) queue.Close();
      break;
    }
    const bool damaged = (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame->decode_error_flags != 0;
    handed.push_back({frame->pts, time, platform::IsLostFrame(*frame), damaged, number});
    queue.Recycle(frame);
  }
  decoding.join();
  *result = queue.Result();
  return handed;
}

// The presentation timestamps of the file's video frames, in the order
// ffmpeg's own decode gives them.
std::vector<int64_t> ProbedTimestamps(const std::string& path) {
  std::vector<int64_t> times;
  std::istringstream lines(fake::ProbeOutput("-select_streams v:0 -show_entries frame=pts -of csv=p=0", path));
  for (std::string line; std::getline(lines, line);) {
    long long pts = 0;
    if (std::sscanf(line.c_str(), "%lld", &pts) == 1) times.push_back(pts);
  }
  return times;
}

// Where the packet of the keyframe that shows frame `number` starts, and
// where the packet read before it starts.
struct Place {
  int64_t before = -1;
  int64_t keyframe = -1;
};
Place KeyframePlace(const std::string& path, int64_t pts) {
  Place place;
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return place;
  platform::InputFormatPtr input(opened);
  const platform::PacketPtr packet(av_packet_alloc());
  int64_t last = -1;
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    const bool found = packet->stream_index == 0 && packet->pts == pts && (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (found) place = {last, packet->pos};
    last = packet->pos;
    av_packet_unref(packet.get());
    if (found) break;
  }
  return place;
}

// A copy of the clip with the packets just before frame `number`'s
// keyframe overwritten with bytes that decode as nothing.
std::string DamagedBefore(const std::string& clean, const std::string& name, int64_t pts) {
  const Place place = KeyframePlace(clean, pts);
  if (place.before < 0) return std::string();
  std::ifstream in(clean, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int64_t at = place.before + 4; at < place.keyframe; ++at) bytes[at] = static_cast<char>(0x9d + at * 31);
  return fake::MakeFile(name, bytes);
}

struct Case {
  const char* what;
  std::string file;
  FrameRange range;
  FrameSeeking seeking;
  // Frames before this number may come lost or marked damaged, none from
  // it on (a whole keyframe ends the damage).
  int64_t damagedBefore = 0;
  // The undamaged file, when `file` is damaged.
  std::string clean;
};

// The frames handed on are those of ffmpeg's decode of the (undamaged)
// file, numbered from the range's first, at the stream's rate.
void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  const std::vector<int64_t> expected = ProbedTimestamps(c.clean.empty() ? c.file : c.clean);
  ASSERT_FALSE(expected.empty());
  HRESULT result = E_FAIL;
  const std::vector<Handed> handed = Decode(c.file, c.seeking, c.range, &result);
  EXPECT_EQ(S_OK, result);
  const int64_t stop = std::min<int64_t>(c.range.stop, static_cast<int64_t>(expected.size()));
  EXPECT_EQ(static_cast<size_t>(stop - c.range.first), handed.size());
  int lostOrDamaged = 0;
  for (size_t i = 0; i < handed.size() && c.range.first + static_cast<int64_t>(i) < stop; ++i) {
    const int64_t number = c.range.first + static_cast<int64_t>(i);
    SCOPED_TRACE("frame " + std::to_string(number));
    EXPECT_EQ(expected[number], handed[i].pts);
    EXPECT_NEAR(static_cast<double>(number) / 30, handed[i].time, 5e-4);  // Matroska keeps milliseconds
    if (handed[i].lost || handed[i].damaged) {
      ++lostOrDamaged;
      EXPECT_LT(number, c.damagedBefore);
    }
  }
  // The damage lost frames, or marked them, where the range reaches it.
  if (c.damagedBefore > c.range.first) {
    EXPECT_GT(lostOrDamaged, 0);
  }
}

TEST(AvDecoderTest, HandsOnEachFrameOfTheRangeWithItsNumberAndTime) {
  const std::string bframes = fake::MakeMedia("bframes.mp4", kClip + "-c:v libx264 -bf 2 -movflags +faststart");
  const std::string refresh = fake::MakeMedia("refresh.mp4", kClip + "-c:v libx264 -bf 0 -x264-params intra-refresh=1");
  // Ends before the picture after its last keyframe is refreshed.
  const std::string shortRefresh =
      fake::MakeMedia("short_refresh.mp4", kClip + "-frames:v 93 -c:v libx264 -bf 0 -x264-params intra-refresh=1");
  const std::string openGop = fake::MakeMedia("open_gop.mkv", kClip + "-c:v libx264 -bf 3 -x264-params open-gop=1");
  ASSERT_FALSE(bframes.empty() || refresh.empty() || shortRefresh.empty() || openGop.empty());
  const std::vector<int64_t> probed = ProbedTimestamps(bframes);
  ASSERT_EQ(120u, probed.size());
  // The packets before the keyframe of frame 60.
  const std::string damaged = DamagedBefore(bframes, "damaged.mp4", probed[60]);
  ASSERT_FALSE(damaged.empty());
  const Case cases[] = {
      {"in order, drained at the end", bframes, {0, kAll}, FrameSeeking::kKeyframe, 0, {}},
      {"from a keyframe", bframes, {47, 61}, FrameSeeking::kKeyframe, 0, {}},
      {"decoding from the start", bframes, {47, 61}, FrameSeeking::kFromTheStart, 0, {}},
      // The decoder drops the frames after a keyframe until the picture is
      // refreshed: a frame comes with another time than the seek expects,
      // or none comes before the end, and the decode starts again from the
      // stream's start.
      {"seek, then restart", refresh, {47, 61}, FrameSeeking::kKeyframe, 0, {}},
      {"seek at the end, then restart", refresh, {115, 130}, FrameSeeking::kKeyframe, 0, {}},
      {"seek, then restart at the drain", shortRefresh, {91, 100}, FrameSeeking::kKeyframe, 0, {}},
      {"open GOP", openGop, {47, 61}, FrameSeeking::kKeyframe, 0, {}},
      {"the last frames, out of the drain", bframes, {117, 125}, FrameSeeking::kKeyframe, 0, {}},
      {"damage before a keyframe", damaged, {0, kAll}, FrameSeeking::kKeyframe, 60, bframes},
      {"from the keyframe after damage", damaged, {60, 70}, FrameSeeking::kKeyframe, 60, bframes},
      {"into the damage", damaged, {50, 65}, FrameSeeking::kKeyframe, 60, bframes},
  };
  for (const Case& c : cases) Check(c);
}

// Thinned to 10 a second, a decode that may seek leaves out pictures that no
// other predicts from and that no slot takes (x264's b-pyramid makes some
// B-frames references): fewer frames come, each under its number, and
// every frame a slot takes is among them. One from the start leaves out
// none.
TEST(AvDecoderTest, AThinnedDecodeLeavesOutThePicturesNoSlotTakes) {
  const std::string clip =
      fake::MakeMedia("pyramid.mp4", kClip + "-c:v libx264 -bf 3 -x264-params b-pyramid=normal -pix_fmt yuv420p");
  ASSERT_FALSE(clip.empty());
  const std::vector<int64_t> probed = ProbedTimestamps(clip);
  ASSERT_EQ(120u, probed.size());
  for (const FrameSeeking seeking : {FrameSeeking::kKeyframe, FrameSeeking::kFromTheStart}) {
    SCOPED_TRACE(seeking == FrameSeeking::kKeyframe ? "seeking" : "from the start");
    HRESULT result = E_FAIL;
    const std::vector<Handed> handed = Decode(clip, seeking, {0, kAll}, &result, 10.0);
    EXPECT_EQ(S_OK, result);
    std::vector<int64_t> numbers;
    for (const Handed& frame : handed) {
      ASSERT_GE(frame.number, 0);
      ASSERT_LT(frame.number, 120);
      EXPECT_EQ(probed[frame.number], frame.pts) << "frame " << frame.number;
      EXPECT_FALSE(frame.lost || frame.damaged) << "frame " << frame.number;
      EXPECT_TRUE(numbers.empty() || frame.number > numbers.back());
      numbers.push_back(frame.number);
    }
    for (int64_t taken = 0; taken < 120; taken += 3) {
      EXPECT_TRUE(std::binary_search(numbers.begin(), numbers.end(), taken)) << "frame " << taken;
    }
    if (seeking == FrameSeeking::kKeyframe) {
      EXPECT_LT(numbers.size(), 100u);
    } else {
      EXPECT_EQ(120u, numbers.size());
    }
  }
}

}  // namespace
