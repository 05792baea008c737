#include "platform/mux/avi_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/error_info.h"
#include "host/host_error.h"
#include "host/posix/file_access.h"
#include "platform/ffmpeg/av_error.h"
#include "platform/mux/video_rate.h"

namespace platform {
namespace {

// Headers and chunk headers go through this buffer; frames are written
// straight from the caller's memory.
constexpr int kHeaderBufferSize = 64 * 1024;

// Where libavformat puts the fields of the rate: the main header first in
// the header list, the first stream's list right after it.
constexpr off_t kMainHeader = 24;  // "avih", its size, then dwMicroSecPerFrame

uint32_t ReadLe32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

void PutLe32(uint32_t value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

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
  // As every video is written: 29.97 is 30000/1001 here too.
  const AVRational rate = VideoRate(fps);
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
  AVPacket* packet = packet_.get();
  packet->data = const_cast<uint8_t*>(frame);
  packet->size = static_cast<int>(format_.ImageSize());
  packet->stream_index = 0;
  // The muxer's clock ticks once a frame (600 times a second for rates
  // above 1000, which StampRate mends): a frame is a tick.
  packet->pts = packet->dts = frames_;
  packet->duration = 1;
  packet->flags = AV_PKT_FLAG_KEY;
  const int error = av_write_frame(muxer_.get(), packet);
  av_packet_unref(packet);
  if (error < 0 || file_->WriteFailed()) return file_->Failure(error);
  ++frames_;
  return S_OK;
}

HRESULT AviWriter::End(REFERENCE_TIME) {
  if (!muxer_) return VFW_E_WRONG_STATE;
  const int error = av_write_trailer(muxer_.get());
  FreeMuxer();
  HRESULT hr = error < 0 || file_->WriteFailed() ? file_->Failure(error) : S_OK;
  if (SUCCEEDED(hr)) hr = StampRate();
  if (FAILED(hr)) {
    file_->Drop();
    return hr;
  }
  return file_->Publish();
}

// libavformat writes a rate above 1000 frames a second as 600, and the
// main header's microseconds per frame modulo 2^32: the headers get the
// rate asked for, and a frame of more than 2^32 - 1 microseconds says the
// most it can.
HRESULT AviWriter::StampRate() {
  const int fd = file_->Descriptor();
  // A device written in place keeps what the muxer wrote.
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return S_OK;
  uint8_t headers[kMainHeader + 8 + 56 + 20 + 28];
  if (host::ReadAt(fd, headers, sizeof(headers), 0) != static_cast<ssize_t>(sizeof(headers))) return E_UNEXPECTED;
  uint8_t* mainHeader = headers + kMainHeader;
  const size_t streamList = kMainHeader + 8 + ReadLe32(mainHeader + 4);
  if (std::memcmp(mainHeader, "avih", 4) != 0 || streamList + 20 + 28 > sizeof(headers) ||
      std::memcmp(headers + streamList, "LIST", 4) != 0 || std::memcmp(headers + streamList + 8, "strlstrh", 8) != 0)
    return E_UNEXPECTED;
  uint8_t* streamHeader = headers + streamList + 20;
  const int64_t microseconds = av_rescale_rnd(1000000, rate_.den, rate_.num, AV_ROUND_DOWN);
  PutLe32(static_cast<uint32_t>(std::min<int64_t>(microseconds, UINT32_MAX)), mainHeader + 8);
  PutLe32(static_cast<uint32_t>(rate_.den), streamHeader + 20);  // dwScale
  PutLe32(static_cast<uint32_t>(rate_.num), streamHeader + 24);  // dwRate
  if (host::WriteAt(fd, headers, sizeof(headers), 0) != static_cast<ssize_t>(sizeof(headers))) {
    const int error = errno;
    return host::FailWithDescription(host::HResultFromErrno(error), file_->Path() + ": " + std::strerror(error));
  }
  return S_OK;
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
