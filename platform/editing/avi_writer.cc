/*
 * Writes uncompressed frames into an AVI file through libavformat, straight from the caller's
 * memory. The calls come in order: Connect fixes the format and rate, Begin writes the header,
 * Deliver adds one frame at a time, and End writes the trailer and publishes the file. A set
 * muxer_ marks a running stream, and the methods check it and connected_ to refuse calls out of
 * turn. Abort, which the destructor also calls, drops the file instead.
 */
#include "platform/editing/avi_writer.h"

#include "platform/av/av_error.h"

namespace platform {
namespace {

// Headers and chunk headers go through this buffer; frames are written
// straight from the caller's memory.
constexpr int kHeaderBufferSize = 64 * 1024;

}  // namespace

HRESULT AviWriter::Create(const std::string& path, std::shared_ptr<AviWriter>* writer) {
  std::unique_ptr<OutputFile> file;
  const HRESULT hr = OutputFile::Create(path, &file);
  if (FAILED(hr)) return hr;
  writer->reset(new AviWriter(std::move(file)));
  return S_OK;
}

AviWriter::~AviWriter() { Abort(); }

HRESULT AviWriter::Connect(const DibFormat& format, double fps) {
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  // The rate becomes a fraction, 29.97 giving 2997/100. NaN or infinity comes back with a zero
  // denominator, which the next check refuses.
  const AVRational rate = av_d2q(fps, 1000000);
  if (!IsSupportedDib(format) || rate.num <= 0 || rate.den <= 0) return VFW_E_TYPE_NOT_ACCEPTED;
  format_ = format;
  rate_ = rate;
  connected_ = true;
  return S_OK;
}

HRESULT AviWriter::Begin() {
  if (!connected_) return VFW_E_NOT_CONNECTED;
  if (muxer_) return VFW_E_WRONG_STATE;
  AVFormatContext* context = nullptr;
  int error = avformat_alloc_output_context2(&context, nullptr, "avi", nullptr);
  if (error < 0) return HResultFromAVError(error);
  // Owned from here on, so the early returns below don't leak the context.
  muxer_.reset(context);
  const HRESULT hr = file_->Attach(context, kHeaderBufferSize, true);
  if (FAILED(hr)) return hr;
  packet_.reset(av_packet_alloc());
  AVStream* stream = avformat_new_stream(context, nullptr);
  if (!packet_ || stream == nullptr) return E_OUTOFMEMORY;

  AVCodecParameters* parameters = stream->codecpar;
  parameters->codec_type = AVMEDIA_TYPE_VIDEO;
  parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
  parameters->codec_tag = 0;
  parameters->width = format_.width;
  parameters->height = format_.height;
  parameters->format = format_.bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
  // Without the depth the muxer takes the rows for another layout and
  // rewrites every frame.
  parameters->bits_per_coded_sample = format_.bitCount;
  // One tick lasts one frame: 100/2997 s at 29.97 frames per second.
  stream->time_base = av_inv_q(rate_);
  stream->avg_frame_rate = rate_;
  stream->r_frame_rate = rate_;
  // The frames are bottom-up DIBs: the header says so with a positive
  // height (by default the muxer declares raw RGB top-down).
  error = av_opt_set_int(context->priv_data, "flipped_raw_rgb", 1, 0);
  if (error >= 0) error = avformat_write_header(context, nullptr);
  return error < 0 ? file_->Failure(error) : S_OK;
}

HRESULT AviWriter::Deliver(const uint8_t* frame, REFERENCE_TIME) {
  if (!muxer_) return VFW_E_WRONG_STATE;
  const AVStream* stream = muxer_->streams[0];
  AVPacket* packet = packet_.get();
  packet->data = const_cast<uint8_t*>(frame);
  // Fits an int: Connect accepted only supported formats, at most 1 GiB a frame.
  packet->size = static_cast<int>(format_.ImageSize());
  packet->stream_index = 0;
  // The time comes from the frame count, not from the caller's time. It is rescaled because
  // avformat_write_header may have changed the stream's time base.
  packet->pts = packet->dts = av_rescale_q(frames_, av_inv_q(rate_), stream->time_base);
  packet->duration = av_rescale_q(1, av_inv_q(rate_), stream->time_base);
  packet->flags = AV_PKT_FLAG_KEY;
  const int error = av_write_frame(muxer_.get(), packet);
  // The packet has no buffer reference, so this only clears its fields; the frame stays the
  // caller's.
  av_packet_unref(packet);
  // A failed write to the file counts even when libavformat reports success. The frame is then not
  // counted.
  if (error < 0 || file_->WriteFailed()) return file_->Failure(error);
  ++frames_;
  return S_OK;
}

HRESULT AviWriter::End(REFERENCE_TIME) {
  if (!muxer_) return VFW_E_WRONG_STATE;
  const int error = av_write_trailer(muxer_.get());
  // The trailer needs the muxer, and the muxer must be gone before the file is detached, dropped
  // or published.
  FreeMuxer();
  const HRESULT hr = error < 0 || file_->WriteFailed() ? file_->Failure(error) : S_OK;
  if (FAILED(hr)) {
    file_->Drop();
    return hr;
  }
  return file_->Publish();
}

void AviWriter::FreeMuxer() {
  muxer_.reset();
  file_->Detach();
}

void AviWriter::Abort() {
  muxer_.reset();
  file_->Drop();
}

}  // namespace platform
