#include "platform/imaging/codec_writer.h"

#include "platform/av/av_error.h"

namespace platform {
namespace {

struct DictionaryDeleter {
  void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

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

}  // namespace

HRESULT EncodeWithCodec(PictureCodec codec, const AVFrame& picture, std::vector<BYTE>* bytes) {
  const char* name = EncoderName(codec);
  const AVCodec* encoder = name == nullptr ? nullptr : avcodec_find_encoder_by_name(name);
  if (encoder == nullptr) return HResultFromAVError(AVERROR_ENCODER_NOT_FOUND);
  CodecContextPtr context(avcodec_alloc_context3(encoder));
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (context == nullptr || frame == nullptr || packet == nullptr) return E_OUTOFMEMORY;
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
    case PictureCodec::kWebp: av_dict_set(&options, "quality", "90", 0); break;
    default: break;
  }
  std::unique_ptr<AVDictionary, DictionaryDeleter> held(options);
  int error = avcodec_open2(context.get(), encoder, &options);
  held.release();
  held.reset(options);
  if (error < 0) return HResultFromAVError(error);

  error = av_frame_ref(frame.get(), &picture);
  if (error < 0) return HResultFromAVError(error);
  frame->pts = 0;
  frame->quality = context->global_quality;
  frame->pict_type = AV_PICTURE_TYPE_NONE;
  error = avcodec_send_frame(context.get(), frame.get());
  if (error >= 0) error = avcodec_send_frame(context.get(), nullptr);
  bytes->clear();
  while (error >= 0) {
    error = avcodec_receive_packet(context.get(), packet.get());
    if (error == AVERROR_EOF) break;
    if (error >= 0) {
      bytes->insert(bytes->end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet.get());
    }
  }
  if (error < 0 && error != AVERROR_EOF) return HResultFromAVError(error);
  return bytes->empty() ? E_FAIL : S_OK;
}

}  // namespace platform
