/*
 * Checks that destroying an output context leaves I/O supplied by the caller usable, by writing
 * through it afterwards and comparing what arrived.
 */
#include "platform/ffmpeg/ffmpeg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Append(void* opaque, platform::AvioBytes* bytes, int size) {
  static_cast<std::string*>(opaque)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  // Returning the whole size reports every byte as written.
  return size;
}

TEST(FfmpegTest, AnOutputContextLeavesTheCallersIoToTheCaller) {
  std::string written;
  constexpr int kSize = 4096;
  // Comes from av_malloc because IoContextDeleter releases it with av_freep.
  auto* buffer = static_cast<uint8_t*>(av_malloc(kSize));
  ASSERT_NE(buffer, nullptr);
  platform::IoContextPtr io(avio_alloc_context(buffer, kSize, 1, &written, nullptr, Append, nullptr));
  ASSERT_TRUE(io);
  AVFormatContext* context = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&context, nullptr, "avi", nullptr), 0);
  platform::OutputFormatPtr muxer(context);
  muxer->pb = io.get();
  muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Still set: the deleter alone has to know that the I/O is not its own.
  muxer.reset();

  avio_write(io.get(), reinterpret_cast<const unsigned char*>("kadro"), 5);
  // Five bytes don't fill the 4096-byte buffer, so Append sees them only on this flush.
  avio_flush(io.get());
  EXPECT_EQ(written, "kadro");
}

}  // namespace
