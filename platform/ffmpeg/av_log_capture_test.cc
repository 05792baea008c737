#include "platform/ffmpeg/av_log_capture.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ffmpeg/ffmpeg.h"

namespace {

struct Logged {
  const char* line;
  bool startedPast;
  bool told;
};

// What a decoder logs is told against the packet it decodes, but a
// missing picture that a memory command unmarks after a decode started at
// a keyframe past the stream's first picture.
TEST(DecoderErrorsTest, TellsErrorsButUnmarkingAfterAStartPastTheFirst) {
  const Logged cases[] = {
      {"mmco: unref short failure\n", false, true},  {"mmco: unref short failure\n", true, false},
      {"mmco: unref long failure\n", true, false},   {"reference picture missing during reorder\n", true, true},
      {"error while decoding MB 1 2\n", true, true},
  };
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  ASSERT_NE(codec, nullptr);
  for (const Logged& logged : cases) {
    platform::DecoderErrors errors;
    platform::CodecContextPtr context(avcodec_alloc_context3(codec));
    ASSERT_NE(context, nullptr);
    errors.Listen(context.get());
    errors.StartedPastTheFirst(logged.startedPast);
    errors.Decoding(context.get(), 7);
    // As the log callback has it: the decoder's format, unformatted.
    platform::DecoderErrors::Logged(context.get(), AV_LOG_ERROR, logged.line);
    const std::vector<int64_t> expected = logged.told ? std::vector<int64_t>{7} : std::vector<int64_t>{};
    EXPECT_EQ(errors.Take(), expected) << logged.line << " started past the first: " << logged.startedPast;
  }
}

// HEVC's decoder says that it checks a picture against its MD5 (FFmpeg 5
// before it checks, at debug level; 7 after, at error level where the
// picture doesn't match); a mismatch is an error.
TEST(DecoderErrorsTest, TellsThePicturesCheckedAgainstTheirMd5) {
  const struct {
    int level;
    const char* line;
    bool checked;
    bool told;
  } cases[] = {
      {AV_LOG_DEBUG, "Verifying checksum for frame with POC %d: ", true, false},
      {AV_LOG_DEBUG, "Verifying checksum for frame with POC %d: %s\n", true, false},
      {AV_LOG_ERROR, "Verifying checksum for frame with POC %d: %s\n", true, true},
      {AV_LOG_ERROR, "mismatching checksum of plane %d - ", false, true},
      {AV_LOG_DEBUG, "Decoded frame with POC %d.\n", false, false},
  };
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
  ASSERT_NE(codec, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    platform::DecoderErrors errors;
    platform::CodecContextPtr context(avcodec_alloc_context3(codec));
    ASSERT_NE(context, nullptr);
    errors.Listen(context.get());
    errors.Decoding(context.get(), 7);
    platform::DecoderErrors::Logged(context.get(), c.level, c.line);
    EXPECT_EQ(c.told, !errors.Take().empty());
    EXPECT_EQ(c.checked, errors.TakeChecked(7));
    // Taken once.
    EXPECT_FALSE(errors.TakeChecked(7));
    // A new pass forgets what the last one was told.
    platform::DecoderErrors::Logged(context.get(), c.level, c.line);
    errors.Forget();
    EXPECT_TRUE(errors.Take().empty());
    EXPECT_FALSE(errors.TakeChecked(7));
  }
}

}  // namespace
