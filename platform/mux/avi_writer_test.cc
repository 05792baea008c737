#include "platform/mux/avi_writer.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "testing/error_reason.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

bool Exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

class AviWriterTest : public testing::Test {
 protected:
  // Frames of `format` whose bytes differ from frame to frame.
  static std::vector<std::vector<uint8_t>> Frames(const DibFormat& format, int count) {
    std::vector<std::vector<uint8_t>> frames;
    for (int k = 0; k < count; ++k) {
      std::vector<uint8_t>& frame = frames.emplace_back(format.ImageSize());
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + k * 31);
    }
    return frames;
  }

  kadro_test::TempFolder folder_;
  const std::string path_ = folder_.Path("out.avi");
};

TEST_F(AviWriterTest, WritesUncompressedDibFramesAtTheGroupsRate) {
  struct Case {
    DibFormat format;
    double fps;
    AVRational rate;
    uint32_t microsecondsPerFrame;
  } cases[] = {
      {{5, 3, 24}, 29.97, {30000, 1001}, 33366},
      {{5, 3, 24}, 12.5, {25, 2}, 80000},
      {{4, 2, 32}, 15, {15, 1}, 66666},
      {{7, 1, 24}, 30, {30, 1}, 33333},
      // libavformat alone would write these as 600 frames a second, and
      // the last with 3567587328 microseconds a frame.
      {{3, 2, 24}, 2500, {2500, 1}, 400},
      {{3, 2, 24}, 1e7, {10000000, 1}, 0},
      {{3, 2, 24}, 1e-6, {1, 1000000}, UINT32_MAX},
  };
  for (const Case& c : cases) {
    const auto frames = Frames(c.format, 3);
    std::shared_ptr<AviWriter> writer;
    ASSERT_EQ(AviWriter::Create(path_, &writer), S_OK);
    ASSERT_EQ(writer->Connect(c.format, c.fps), S_OK);
    EXPECT_EQ(writer->Connect(c.format, c.fps), VFW_E_ALREADY_CONNECTED);
    ASSERT_EQ(writer->Begin(), S_OK);
    for (const auto& frame : frames) ASSERT_EQ(writer->Deliver(frame.data(), 0), S_OK);
    ASSERT_EQ(writer->End(0), S_OK);
    writer.reset();

    AVFormatContext* opened = nullptr;
    ASSERT_EQ(avformat_open_input(&opened, path_.c_str(), nullptr, nullptr), 0);
    InputFormatPtr input(opened);
    ASSERT_GE(avformat_find_stream_info(opened, nullptr), 0);
    ASSERT_EQ(opened->nb_streams, 1u);
    const AVStream* stream = opened->streams[0];
    EXPECT_EQ(stream->codecpar->codec_id, AV_CODEC_ID_RAWVIDEO);
    EXPECT_EQ(stream->codecpar->width, c.format.width);
    EXPECT_EQ(stream->codecpar->height, c.format.height);
    EXPECT_EQ(stream->codecpar->bits_per_coded_sample, c.format.bitCount);
    EXPECT_EQ(av_cmp_q(stream->avg_frame_rate, c.rate), 0)
        << c.fps << ": " << stream->avg_frame_rate.num << "/" << stream->avg_frame_rate.den;
    PacketPtr packet(av_packet_alloc());
    std::vector<std::vector<uint8_t>> read;
    while (av_read_frame(opened, packet.get()) >= 0) {
      read.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet.get());
    }
    EXPECT_EQ(read, frames);

    // Bottom-up rows, and the header says so with a positive height.
    const std::string bytes = kadro_test::ReadFileBytes(path_);
    const size_t strf = bytes.find("strf");
    ASSERT_NE(strf, std::string::npos);
    int32_t height;
    std::memcpy(&height, bytes.data() + strf + 8 + 8, sizeof(height));
    EXPECT_EQ(height, c.format.height);
    uint32_t microseconds;
    std::memcpy(&microseconds, bytes.data() + bytes.find("avih") + 8, sizeof(microseconds));
    EXPECT_EQ(microseconds, c.microsecondsPerFrame) << c.fps;
  }
}

// Only a finished file takes the name; until then, and after a failed or
// stopped stream, a file that had it stays as it was.
TEST_F(AviWriterTest, TakesItsNameOnlyWhenFinished) {
  const DibFormat format{4, 4, 24};
  const auto frames = Frames(format, 1);
  folder_.MakeFile("out.avi", "an earlier run's");
  std::shared_ptr<AviWriter> writer;
  ASSERT_EQ(AviWriter::Create(path_, &writer), S_OK);
  writer.reset();
  EXPECT_EQ(kadro_test::ReadFileBytes(path_), "an earlier run's");

  ASSERT_EQ(AviWriter::Create(path_, &writer), S_OK);
  ASSERT_EQ(writer->Connect(format, 30), S_OK);
  ASSERT_EQ(writer->Begin(), S_OK);
  ASSERT_EQ(writer->Deliver(frames[0].data(), 0), S_OK);
  writer->Abort();
  EXPECT_EQ(kadro_test::ReadFileBytes(path_), "an earlier run's");

  ASSERT_EQ(AviWriter::Create(path_, &writer), S_OK);
  ASSERT_EQ(writer->Connect(format, 30), S_OK);
  ASSERT_EQ(writer->Begin(), S_OK);
  ASSERT_EQ(writer->Deliver(frames[0].data(), 0), S_OK);
  EXPECT_EQ(kadro_test::ReadFileBytes(path_), "an earlier run's");
  ASSERT_EQ(writer->End(0), S_OK);
  EXPECT_EQ(kadro_test::ReadFileBytes(path_).substr(0, 4), "RIFF");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"out.avi"});

  EXPECT_EQ(AviWriter::Create(folder_.Path("missing/out.avi"), &writer), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(Exists(folder_.Path("missing")));
}

#ifndef _WIN32
// Linux's: Windows has no limit on a file's size to set.
// A file that may not grow past 1000 bytes fails its first write, which is
// said, and leaves nothing.
TEST_F(AviWriterTest, ReportsWriteFailures) {
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const struct rlimit small = {1000, before.rlim_max};
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::shared_ptr<AviWriter> writer;
  ASSERT_EQ(AviWriter::Create(path_, &writer), S_OK);
  ASSERT_EQ(writer->Connect({4, 4, 24}, 30), S_OK);
  const HRESULT begun = writer->Begin();
  writer->Abort();
  writer.reset();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  EXPECT_EQ(begun, HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL));
  EXPECT_EQ(kadro_test::TakeReason(), path_ + ": File too large");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{});
}

#endif

// Only the null device is written in place; other names that are not files
// are refused before anything is written.
TEST_F(AviWriterTest, WritesTheNullDeviceInPlaceAndRefusesOtherDevices) {
  std::shared_ptr<AviWriter> writer;
#ifdef _WIN32
  // Windows's null device; it has no other in a folder.
  const char* const null = "NUL";
#else
  const char* const null = "/dev/null";
#endif
  ASSERT_EQ(AviWriter::Create(null, &writer), S_OK);
  ASSERT_EQ(writer->Connect({4, 4, 24}, 30), S_OK);
  ASSERT_EQ(writer->Begin(), S_OK);
  ASSERT_EQ(writer->Deliver(Frames({4, 4, 24}, 1)[0].data(), 0), S_OK);
  EXPECT_EQ(writer->End(0), S_OK);
  writer.reset();
#ifndef _WIN32
  EXPECT_TRUE(Exists(null));
  EXPECT_EQ(AviWriter::Create("/dev/full", &writer), HRESULT_FROM_WIN32(ERROR_SEEK_ON_DEVICE));
#endif
}

}  // namespace
}  // namespace platform
