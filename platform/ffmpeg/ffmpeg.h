// FFmpeg in one place: the only extern "C" include of its headers, and an
// owning pointer for every FFmpeg object the platform layer holds.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/cpu.h>
#include <libavutil/crc.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace platform {

struct InputFormatDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// An output context closes the I/O that it opened itself; a muxer that
// does its own (AVFMT_NOFILE), or I/O that the caller supplied
// (AVFMT_FLAG_CUSTOM_IO), is left to its owner.
struct OutputFormatDeleter {
  void operator()(AVFormatContext* context) const {
    const bool ownIo = !(context->flags & AVFMT_FLAG_CUSTOM_IO) &&
                       !(context->oformat != nullptr && (context->oformat->flags & AVFMT_NOFILE));
    if (ownIo) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
// The bytes that avio_alloc_context's write callback takes: const since
// FFmpeg 7.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using AvioBytes = const uint8_t;
#else
using AvioBytes = uint8_t;
#endif

// I/O made with avio_alloc_context, with the buffer it holds by then
// (libavformat may have replaced the one it was given).
struct IoContextDeleter {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct BufferDeleter {
  void operator()(AVBufferRef* buffer) const { av_buffer_unref(&buffer); }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ParserDeleter {
  void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct FilterGraphDeleter {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct ScalerDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextDeleter>;
using BufferPtr = std::unique_ptr<AVBufferRef, BufferDeleter>;

// A stream's frame rate: its average, else its base rate; 0/0 when the
// file gives neither.
inline AVRational StreamFrameRate(const AVStream& stream) {
  const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  return rate.num > 0 && rate.den > 0 ? rate : AVRational{0, 0};
}

// A keyframe, as the library's version says it (a flag since FFmpeg 6.1).
inline bool IsKeyFrame(const AVFrame& frame) {
#ifdef AV_FRAME_FLAG_KEY
  return (frame.flags & AV_FRAME_FLAG_KEY) != 0;
#else
  return frame.key_frame != 0;
#endif
}

}  // namespace platform
