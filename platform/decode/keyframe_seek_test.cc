#include "platform/decode/keyframe_seek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/decode/opened_input.h"
#include "testing/media_files.h"

namespace {

const char kClip[] = "-f lavfi -i testsrc2=size=160x120:rate=30:duration=4 -g 30 ";

struct SeekCase {
  const char* name;
  std::string arguments;
  int64_t first;
  int64_t number;  // of the keyframe's frame; 0: from the stream's first packet
  size_t times;    // the frames checked, the keyframe's to the first's
  int64_t indexed;
};

TEST(KeyframeSeekTest, FindsTheKeyframeAtOrBeforeTheFirstFrameWhereThatIsExact) {
  const std::string source = fake::MakeMedia("source.mp4", kClip + std::string("-c:v libx264 -bf 2"));
  ASSERT_FALSE(source.empty());
  const SeekCase cases[] = {
      {"bframes.mp4", "-i " + source + " -c copy", 45, 30, 16, 120},
      {"bframes.mkv", "-i " + source + " -c copy", 45, 30, 16, -1},
      {"bframes.ts", "-i " + source + " -c copy", 45, 30, 16, -1},
      {"first_gop.mkv", "-i " + source + " -c copy", 20, 0, 0, -1},
      {"first_gop.mp4", "-i " + source + " -c copy", 29, 0, 0, 120},
      // Three frames before the edit list's start are decoded, not shown.
      {"edit_list.mp4", "-ss 1.1 -i " + source + " -c copy", 45, 27, 19, 87},
      {"vp9.webm", kClip + std::string("-c:v libvpx-vp9 -deadline realtime"), 100, 90, 11, -1},
      {"mjpeg.avi", kClip + std::string("-c:v mjpeg"), 45, 45, 1, 120},
      // Frames decoded after a keyframe but shown before it (frames 28 and
      // 29) need the frames before it: they are numbered, not checked, and
      // where the first is one of them, it is reached from the keyframe
      // before.
      {"open_gop.mp4", kClip + std::string("-c:v libx264 -bf 3 -x264-params open-gop=1"), 45, 30, 16, 120},
      {"open_gop.mkv", kClip + std::string("-c:v libx264 -bf 3 -x264-params open-gop=1"), 45, 30, 16, -1},
      {"open_gop.ts", kClip + std::string("-c:v libx264 -bf 3 -x264-params open-gop=1"), 45, 30, 16, -1},
      {"leading.mp4", kClip + std::string("-c:v libx264 -bf 3 -x264-params open-gop=1"), 29, 0, 0, 120},
      {"leading.mkv", kClip + std::string("-c:v libx264 -bf 3 -x264-params open-gop=1"), 29, 0, 0, -1},
      {"leading_later.mp4", kClip + std::string("-c:v libx264 -bf 3 -x264-params open-gop=1"), 59, 30, 27, 120},
      {"leading_later.mkv", kClip + std::string("-c:v libx264 -bf 3 -x264-params open-gop=1"), 59, 30, 27, -1},
      // No timestamps: nothing shows a seek to be exact, and the start is
      // found again by its place in the file.
      {"raw.h264", kClip + std::string("-c:v libx264 -bf 2"), 45, 0, 0, -1},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::InputFormatPtr input = platform::OpenInput(fake::MakeMedia(c.name, c.arguments));
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(c.indexed, platform::KeyframeSeek::IndexedFrames(*input->streams[0]));
    const AVCodecParameters& parameters = *input->streams[0]->codecpar;
    ASSERT_EQ(AVMEDIA_TYPE_VIDEO, parameters.codec_type);
    platform::PacketPtr first(av_packet_alloc());
    ASSERT_EQ(0, av_read_frame(input.get(), first.get()));
    const int64_t start = first->pos;
    if (first->pts == AV_NOPTS_VALUE && first->dts == AV_NOPTS_VALUE) {
      ASSERT_EQ(0, av_seek_frame(input.get(), 0, start, AVSEEK_FLAG_BYTE));
    } else {
      ASSERT_EQ(0, av_seek_frame(input.get(), 0, first->dts == AV_NOPTS_VALUE ? first->pts : first->dts,
                                 AVSEEK_FLAG_BACKWARD));
    }

    platform::KeyframeSeek seek(input.get(), 0);
    platform::PacketPtr packet(av_packet_alloc());
    platform::SeekPoint point;
    ASSERT_EQ(S_OK, seek.Seek(c.first, packet.get(), &point));
    EXPECT_EQ(c.number, point.number);
    ASSERT_EQ(c.times, point.times.size());
    EXPECT_NE(0, packet->flags & AV_PKT_FLAG_KEY);
    if (c.number == 0) {
      EXPECT_EQ(start, packet->pos) << "the stream's first packet";
    } else {
      EXPECT_EQ(point.keyframe.pos, packet->pos);
      EXPECT_LT(start, packet->pos);
      EXPECT_TRUE(std::is_sorted(point.times.begin(), point.times.end()));
    }
    av_packet_unref(packet.get());
    ASSERT_EQ(S_OK, seek.Rewind(packet.get()));
    EXPECT_EQ(start, packet->pos);
  }
}

}  // namespace
