#include "platform/imaging/codec_writer.h"

#include <memory>
#include <string>

#include "platform/ffmpeg/av_error.h"
#include "platform/imaging/scratch_pool.h"

namespace platform {
namespace {

const char* EncoderName(PictureCodec codec) {
  switch (codec) {
    case PictureCodec::kTiff: return "tiff";
    case PictureCodec::kJpeg: return "mjpeg";
    case PictureCodec::kWebp: return "libwebp";
    case PictureCodec::kTga: return "targa";
    case PictureCodec::kPpm: return "ppm";
    case PictureCodec::kPng: break;
  }
  return nullptr;
}

// An open encoder, kept while its pictures are alike: these encoders hold
// no picture back (none has a delay), so one context encodes picture after
// picture, and opening one for each costs more than some pictures take to
// encode.
struct OpenEncoder {
  PictureCodec codec = PictureCodec::kPng;
  int quality = 0;
  int width = 0;
  int height = 0;
  int format = AV_PIX_FMT_NONE;
  int64_t pictures = 0;
  CodecContextPtr context;
};
ScratchPool<OpenEncoder> gEncoders;

HRESULT OpenFor(PictureCodec codec, const AVFrame& picture, int quality, OpenEncoder& open) {
  if (open.context != nullptr && open.codec == codec && open.quality == quality && open.width == picture.width &&
      open.height == picture.height && open.format == picture.format)
    return S_OK;
  open.context.reset();
  const char* name = EncoderName(codec);
  const AVCodec* encoder = name == nullptr ? nullptr : avcodec_find_encoder_by_name(name);
  if (encoder == nullptr) return HResultFromAVError(AVERROR_ENCODER_NOT_FOUND);
  const HRESULT spare = CheckMemoryToSpare();
  if (FAILED(spare)) return spare;
  CodecContextPtr context(avcodec_alloc_context3(encoder));
  if (context == nullptr) return E_OUTOFMEMORY;
  context->width = picture.width;
  context->height = picture.height;
  context->pix_fmt = static_cast<AVPixelFormat>(picture.format);
  context->time_base = AVRational{1, 25};
  context->thread_count = 1;
  AVDictionary* options = nullptr;
  switch (codec) {
    case PictureCodec::kTiff: av_dict_set(&options, "compression_algo", "deflate", 0); break;
    case PictureCodec::kJpeg:
      // -q:v 2: a fixed quantiser of 2 for every block.
      context->flags |= AV_CODEC_FLAG_QSCALE;
      context->global_quality = 2 * FF_QP2LAMBDA;
      context->color_range = AVCOL_RANGE_JPEG;
      break;
    case PictureCodec::kWebp:
      av_dict_set(&options, "quality", quality == 0 ? "90" : std::to_string(quality).c_str(), 0);
      // libwebp's method 2 instead of its default 4: half the time, for
      // files 3-4% larger and 0.3 dB less (about 49 dB on test patterns).
      context->compression_level = 2;
      break;
    default: break;
  }
  const int error = avcodec_open2(context.get(), encoder, &options);
  av_dict_free(&options);
  if (error < 0) return HResultFromAVError(error);
  open = {codec, quality, picture.width, picture.height, picture.format, 0, std::move(context)};
  return S_OK;
}

}  // namespace

HRESULT EncodeWithCodec(PictureCodec codec, const AVFrame& picture, int quality, std::vector<BYTE>* bytes) {
  const ScratchPool<OpenEncoder>::Lease open(gEncoders);
  HRESULT hr = OpenFor(codec, picture, quality, *open);
  if (FAILED(hr)) return hr;
  AVCodecContext* const context = open->context.get();
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (frame == nullptr || packet == nullptr) return E_OUTOFMEMORY;
  int error = av_frame_ref(frame.get(), &picture);
  if (error < 0) return HResultFromAVError(error);
  frame->pts = open->pictures++;
  frame->quality = context->global_quality;
  frame->pict_type = AV_PICTURE_TYPE_NONE;
  error = avcodec_send_frame(context, frame.get());
  bytes->clear();
  while (error >= 0) {
    error = avcodec_receive_packet(context, packet.get());
    if (error >= 0) {
      bytes->insert(bytes->end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet.get());
    }
  }
  if (error != AVERROR(EAGAIN)) {
    // An encoder that failed is not trusted with the next picture.
    open->context.reset();
    return HResultFromAVError(error);
  }
  return bytes->empty() ? E_FAIL : S_OK;
}

}  // namespace platform
