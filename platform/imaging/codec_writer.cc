#include "platform/imaging/codec_writer.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/ffmpeg/av_error.h"
#include "platform/imaging/scratch_pool.h"

namespace platform {
namespace {

// The JPEG standard's example tables (Annex K.1), in raster order.
// clang-format off
constexpr uint8_t kLumaTable[64] = {
     16,  11,  10,  16,  24,  40,  51,  61,
     12,  12,  14,  19,  26,  58,  60,  55,
     14,  13,  16,  24,  40,  57,  69,  56,
     14,  17,  22,  29,  51,  87,  80,  62,
     18,  22,  37,  56,  68, 109, 103,  77,
     24,  35,  55,  64,  81, 104, 113,  92,
     49,  64,  78,  87, 103, 121, 120, 101,
     72,  92,  95,  98, 112, 100, 103,  99,
};
constexpr uint8_t kChromaTable[64] = {
     17,  18,  24,  47,  99,  99,  99,  99,
     18,  21,  26,  66,  99,  99,  99,  99,
     24,  26,  56,  99,  99,  99,  99,  99,
     47,  66,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
};
// clang-format on

// libavcodec's JPEG encoder writes the matrices it is given times its
// quantiser / 8: at 8 they are written as they are.
constexpr int kMatrixAsGiven = 8;

// A table for the codec context, which frees it.
uint16_t* JpegMatrix(bool chroma, int quality) {
  auto* matrix = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
  if (matrix != nullptr) JpegQuantTable(chroma, quality, matrix);
  return matrix;
}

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

// A codec context that frees the quantisation matrices given to it, which
// avcodec_free_context leaves in some versions of libavcodec.
struct EncoderContextDeleter {
  void operator()(AVCodecContext* context) const {
    av_freep(&context->intra_matrix);
    av_freep(&context->chroma_intra_matrix);
    avcodec_free_context(&context);
  }
};
using EncoderContextPtr = std::unique_ptr<AVCodecContext, EncoderContextDeleter>;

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
  EncoderContextPtr context;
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
  EncoderContextPtr context(avcodec_alloc_context3(encoder));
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
      // -q:v 2: a fixed quantiser of 2 for every block; with a quality,
      // the tables of that quality as they are.
      context->flags |= AV_CODEC_FLAG_QSCALE;
      context->global_quality = (quality == 0 ? 2 : kMatrixAsGiven) * FF_QP2LAMBDA;
      context->color_range = AVCOL_RANGE_JPEG;
      if (quality != 0) {
        context->intra_matrix = JpegMatrix(false, quality);
        context->chroma_intra_matrix = JpegMatrix(true, quality);
        if (context->intra_matrix == nullptr || context->chroma_intra_matrix == nullptr) return E_OUTOFMEMORY;
      }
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

void JpegQuantTable(bool chroma, int quality, uint16_t table[64]) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  const uint8_t* standard = chroma ? kChromaTable : kLumaTable;
  for (int i = 0; i < 64; ++i) table[i] = static_cast<uint16_t>(std::clamp((standard[i] * scale + 50) / 100, 1, 255));
}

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
