#include "platform/decode/matroska_clusters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/decode/opened_input.h"
#include "testing/media_files.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where each cluster starts: its ID's places in the file.
std::vector<size_t> ClusterStarts(const std::string& bytes) {
  std::vector<size_t> starts;
  for (size_t at = bytes.find("\x1f\x43\xb6\x75"); at != std::string::npos; at = bytes.find("\x1f\x43\xb6\x75", at + 1))
    starts.push_back(at);
  return starts;
}

// The places of the video packets that the demuxer reads from `path`.
std::vector<int64_t> PacketPlaces(const std::string& path) {
  std::vector<int64_t> places;
  platform::InputFormatPtr input = platform::OpenInput(path);
  if (input == nullptr) return places;
  platform::PacketPtr packet(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    places.push_back(packet->pos);
    av_packet_unref(packet.get());
  }
  return places;
}

// The bytes with the one at `at` turned over.
std::string Flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(~bytes[at]);
  return bytes;
}

TEST(MatroskaClustersTest, TellsThePacketsOfAClusterWhoseCrcFails) {
  // A cluster at each keyframe: three of them.
  const std::string clip = "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -c:v libx264 -g 30 ";
  const std::string checked = Bytes(fake::MakeMedia("checked.mkv", clip));
  const std::string unchecked = Bytes(fake::MakeMedia("unchecked.mkv", clip + "-write_crc32 0"));
  const std::vector<size_t> starts = ClusterStarts(checked);
  ASSERT_EQ(3u, starts.size());
  ASSERT_EQ(3u, ClusterStarts(unchecked).size());
  // A byte in the middle of the second cluster, and one in the third.
  const size_t second = (starts[1] + starts[2]) / 2;
  const size_t third = (starts[2] + checked.size()) / 2;
  std::string headerless = Flipped(checked, second);
  headerless.replace(starts[1], 4, 4, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    // The cluster whose packets are damaged (0 to 2), or -1.
    int damaged;
  } cases[] = {
      {"whole.mkv", checked, -1},
      {"second.mkv", Flipped(checked, second), 1},
      {"third.mkv", Flipped(checked, third), 2},
      // Its clusters hold no CRC-32.
      {"no_crc.mkv", Flipped(unchecked, (ClusterStarts(unchecked)[1] + ClusterStarts(unchecked)[2]) / 2), -1},
      // The file ends inside the damaged cluster: it can't be checked.
      {"cut.mkv", Flipped(checked, third).substr(0, (third + checked.size()) / 2), -1},
      // A cluster whose header is gone: the walk stops there.
      {"headerless.mkv", headerless, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = fake::MakeFile(c.name, c.bytes);
    std::unique_ptr<platform::MatroskaClusters> clusters = platform::MatroskaClusters::Open(path);
    ASSERT_NE(nullptr, clusters);
    const std::vector<int64_t> places = PacketPlaces(path);
    ASSERT_GT(places.size(), 50u);
    int damaged = 0;
    for (const int64_t pos : places) {
      int cluster = 0;
      while (cluster + 1 < static_cast<int>(starts.size()) && pos >= static_cast<int64_t>(starts[cluster + 1]))
        ++cluster;
      EXPECT_EQ(cluster == c.damaged, clusters->Damaged(pos)) << "packet at " << pos;
      damaged += cluster == c.damaged ? 1 : 0;
    }
    if (c.damaged >= 0) {
      EXPECT_GT(damaged, 10);
    }
    // No place, or one before the first cluster.
    EXPECT_FALSE(clusters->Damaged(-1));
    EXPECT_FALSE(clusters->Damaged(0));
  }
}

TEST(MatroskaClustersTest, GoesOnFromTheCuesPastAHeaderThatDoesntRead) {
  // 20 MB of raw pictures, a cluster for each.
  const std::string path =
      fake::MakeMedia("raw.mkv", "-f lavfi -i testsrc2=size=320x240:rate=30:duration=6 -c:v rawvideo -pix_fmt yuv420p");
  const std::string bytes = Bytes(path);
  const std::vector<size_t> starts = ClusterStarts(bytes);
  ASSERT_GT(bytes.size(), 17u << 20);
  const std::vector<int64_t> places = PacketPlaces(path);
  // The first cluster's ID gone, a byte of the last one turned over.
  std::string damaged = Flipped(bytes, (starts.back() + bytes.size()) / 2);
  damaged.replace(starts[0], 4, 4, '\0');
  const std::string damagedPath = fake::MakeFile("raw_damaged.mkv", damaged);
  // The demuxer's index, which holds the cues once it has sought.
  platform::InputFormatPtr input = platform::OpenInput(path);
  ASSERT_NE(nullptr, input);
  ASSERT_GE(avformat_seek_file(input.get(), 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(static_cast<int>(starts.size()), avformat_index_get_entries_count(input->streams[0]));
  std::unique_ptr<platform::MatroskaClusters> clusters =
      platform::MatroskaClusters::Open(damagedPath, input->streams[0]);
  ASSERT_NE(nullptr, clusters);
  int told = 0;
  for (const int64_t pos : places) {
    const bool last = pos >= static_cast<int64_t>(starts.back());
    EXPECT_EQ(last, clusters->Damaged(pos)) << "packet at " << pos;
    told += last ? 1 : 0;
  }
  EXPECT_GT(told, 0);
}

TEST(MatroskaClustersTest, ChecksOnlyMatroskaFilesThatCanBeReadAgain) {
  const std::string mp4 = fake::MakeMedia("clip.mp4", "-f lavfi -i testsrc2=size=160x120:rate=30:duration=1");
  EXPECT_EQ(nullptr, platform::MatroskaClusters::Open(mp4));
  EXPECT_EQ(nullptr, platform::MatroskaClusters::Open(fake::Scratch().path() + "/none.mkv"));
  EXPECT_EQ(nullptr, platform::MatroskaClusters::Open(fake::MakeFile("empty.mkv", "")));
#ifndef _WIN32
  // A pipe is never opened: that would wait for its writer. (FIFOs in
  // folders are Linux's.)
  const std::string fifo = fake::Scratch().path() + "/pipe.mkv";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  EXPECT_EQ(nullptr, platform::MatroskaClusters::Open(fifo));
#endif
}

}  // namespace
