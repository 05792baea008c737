/*
 * Cuts a generated transport stream at chosen bytes and checks for which of its two streams
 * TransportStreamCut tells a cut. The uncut file gives the stream indexes and PIDs, a walk over
 * its packets finds the last one of each stream, and the cases are cut from there.
 */
#include "platform/decode/transport_stream_tail.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/decode/opened_input.h"
#include "testing/media_files.h"

namespace {

// A file that can't be opened gives an empty string, which the size check in the test catches.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream's PID of the 188-byte packet at `at`.
int PidAt(const std::string& bytes, size_t at) {
  // Without the cast a byte of 0x80 or more could be negative where char is signed, and its sign
  // bits would spoil the PID. Bytes 0x41 0x02 give 0x102.
  return ((static_cast<unsigned char>(bytes[at + 1]) & 0x1f) << 8) | static_cast<unsigned char>(bytes[at + 2]);
}

TEST(TransportStreamTailTest, TellsAFileCutInsideAPacketOfTheStream) {
  const std::string clip =
      "-f lavfi -i testsrc2=size=160x120:rate=30:duration=1 -f lavfi -i sine=duration=1 -c:v libx264 -c:a mp2 ";
  const std::string ts = Bytes(fake::MakeMedia("both.ts", clip));
  const std::string mp4 = Bytes(fake::MakeMedia("both.mp4", clip + "-movflags +faststart"));
  ASSERT_GT(ts.size(), 188u * 10);
  // Whole packets from the first byte on let the walk below step by 188 and read each header
  // within the string.
  ASSERT_EQ(0u, ts.size() % 188);
  platform::InputFormatPtr whole = platform::OpenInput(fake::MakeFile("whole.ts", ts));
  ASSERT_NE(nullptr, whole);
  const int video = av_find_best_stream(whole.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(whole.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  // The last packets of each stream, from the end.
  size_t lastVideo = 0;
  size_t lastAudio = 0;
  for (size_t at = 0; at < ts.size(); at += 188) {
    if (PidAt(ts, at) == whole->streams[video]->id) lastVideo = at;
    if (PidAt(ts, at) == whole->streams[audio]->id) lastAudio = at;
  }
  // Packet starts are multiples of 188, so this means 940 or more: each cut file stays longer than
  // the 816 bytes of tail that TransportStreamCut reads, below which it tells no cut.
  ASSERT_GT(lastVideo, 188u * 4);
  ASSERT_GT(lastAudio, 188u * 4);
  struct Case {
    const char* name;
    std::string bytes;
    bool videoCut;
    bool audioCut;
  } cases[] = {
      {"whole.ts", ts, false, false},
      {"video_cut.ts", ts.substr(0, lastVideo + 100), true, false},
      {"audio_cut.ts", ts.substr(0, lastAudio + 100), false, true},
      {"packets_whole.ts", ts.substr(0, lastVideo), false, false},
      // Too little of the last packet to tell its stream.
      {"two_bytes.ts", ts.substr(0, lastAudio + 2), true, true},
      {"cut.mp4", mp4.substr(0, mp4.size() - 100), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::InputFormatPtr input = platform::OpenInput(fake::MakeFile(c.name, c.bytes));
    ASSERT_NE(nullptr, input);
    // Taken once before both calls, so that a position moved by either of them shows.
    const int64_t at = avio_tell(input->pb);
    EXPECT_EQ(c.videoCut, platform::TransportStreamCut(*input, video));
    EXPECT_EQ(c.audioCut, platform::TransportStreamCut(*input, audio));
    // The demuxer reads on where it was.
    EXPECT_EQ(at, avio_tell(input->pb));
  }
}

}  // namespace
