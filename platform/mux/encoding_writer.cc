#include "platform/mux/encoding_writer.h"

#include <cstring>

#include "host/error_info.h"
#include "media/identifiers.h"
#include "platform/ffmpeg/av_error.h"
#include "platform/ffmpeg/av_log_capture.h"
#include "platform/ffmpeg/memory_headroom.h"
#include "platform/mux/video_rate.h"

namespace platform {

// What each multiplexer writes: its libavformat muxer, its libavcodec
// encoder with the options of that encoder, and the picture the encoder
// takes.
struct VideoEncoding {
  const GUID* type;
  const char* muxer;
  const char* encoder;
  AVPixelFormat pixels;
  const char* encoderOptions;
  const char* muxerOptions;
};

namespace {

// H.264 as browsers, phones and QuickTime play it; the index goes before
// the media data, so that playback starts before the whole file is there.
constexpr char kH264Options[] = "preset=medium:crf=18:profile=high";
constexpr char kFastStart[] = "movflags=+faststart";

const VideoEncoding kEncodings[] = {
    {&CLSID_Mp4Mux, "mp4", "libx264", AV_PIX_FMT_YUV420P, kH264Options, kFastStart},
    {&CLSID_QuickTimeMux, "mov", "libx264", AV_PIX_FMT_YUV420P, kH264Options, kFastStart},
    // Lossless: the DIB's own RGB, its alpha dropped. Level 3 in 6 slices,
    // which encode in parallel (the default level has one slice on one
    // thread); at 720p more slices were no faster and held more memory.
    {&CLSID_MatroskaMux, "matroska", "ffv1", AV_PIX_FMT_BGR0, "level=3:slices=6", ""},
    // Constant quality (no bit rate), rows encoded in parallel.
    {&CLSID_WebmMux, "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "crf=31:b=0:row-mt=1", ""},
};

// I/O through a buffer of this size: packets are small next to a frame.
constexpr int kBufferSize = 256 * 1024;

bool Subsampled(AVPixelFormat pixels) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(pixels);
  return descriptor->log2_chroma_w > 0 || descriptor->log2_chroma_h > 0;
}

// The matrix that players assume for a picture that doesn't say, and that
// the stream says: BT.709 from 720 rows up, BT.601 below.
void SetColour(AVCodecContext* encoder) {
  if (encoder->pix_fmt == AV_PIX_FMT_BGR0) {
    encoder->colorspace = AVCOL_SPC_RGB;
    return;
  }
  const bool hd = encoder->height >= 720;
  encoder->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  encoder->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
  encoder->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
  encoder->color_range = AVCOL_RANGE_MPEG;
}

struct DictionaryDeleter {
  void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

// The options in "key=value:key=value" form; null for none.
AVDictionary* Options(const char* text) {
  AVDictionary* options = nullptr;
  if (*text != '\0') av_dict_parse_string(&options, text, "=", ":", 0);
  return options;
}

}  // namespace

const VideoEncoding* EncodingWriter::EncodingOf(const GUID& type) {
  for (const VideoEncoding& encoding : kEncodings) {
    if (*encoding.type == type) return &encoding;
  }
  return nullptr;
}

HRESULT EncodingWriter::Create(const std::string& path, const VideoEncoding& encoding,
                               std::shared_ptr<EncodingWriter>* writer) {
  std::unique_ptr<OutputFile> file;
  const HRESULT hr = OutputFile::Create(path, &file);
  if (FAILED(hr)) return hr;
  writer->reset(new EncodingWriter(encoding, std::move(file)));
  return S_OK;
}

EncodingWriter::~EncodingWriter() { Abort(); }

HRESULT EncodingWriter::Connect(const DibFormat& format, double fps) {
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  const AVRational rate = VideoRate(fps);
  if (!IsSupportedDib(format) || rate.num <= 0) return VFW_E_TYPE_NOT_ACCEPTED;
  format_ = format;
  rate_ = rate;
  const bool even = Subsampled(encoding_.pixels);
  width_ = even ? (format.width + 1) & ~1 : format.width;
  height_ = even ? (format.height + 1) & ~1 : format.height;
  connected_ = true;
  return S_OK;
}

HRESULT EncodingWriter::Failure(int error, const std::string& logged) const {
  if (file_->WriteFailed()) return file_->Failure(error);
  return FailWithAVError(error, file_->Path(), logged);
}

HRESULT EncodingWriter::EncoderFailure(int error, const std::string& logged) const {
  // An encoder whose threads or memory ran out says so in its own words,
  // if at all, and with any code (libvpx: invalid data).
  if (!MemoryToSpare() || !ThreadToSpare()) return E_OUTOFMEMORY;
  const size_t said = logged.find_first_not_of(' ');
  return host::FailWithDescription(HResultFromAVError(error),
                                   file_->Path() + ": the " + encoding_.encoder + " encoder failed" +
                                       (said == std::string::npos ? std::string() : " (" + logged.substr(said) + ")"));
}

HRESULT EncodingWriter::OpenEncoder() {
  const AVCodec* codec = avcodec_find_encoder_by_name(encoding_.encoder);
  if (codec == nullptr) {
    return host::FailWithDescription(VFW_E_UNSUPPORTED_STREAM,
                                     file_->Path() + ": this FFmpeg has no " + encoding_.encoder + " encoder");
  }
  const HRESULT spare = CheckMemoryToSpare();
  if (FAILED(spare)) return spare;
  encoder_.reset(avcodec_alloc_context3(codec));
  if (!encoder_) return E_OUTOFMEMORY;
  AVCodecContext* encoder = encoder_.get();
  encoder->width = width_;
  encoder->height = height_;
  encoder->pix_fmt = encoding_.pixels;
  encoder->time_base = av_inv_q(rate_);
  encoder->framerate = rate_;
  encoder->sample_aspect_ratio = {1, 1};
  // As many threads as the codec takes on this machine, as the ffmpeg
  // command line does (libavcodec's own default is one).
  encoder->thread_count = 0;
  SetColour(encoder);
  if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  std::unique_ptr<AVDictionary, DictionaryDeleter> options(Options(encoding_.encoderOptions));
  AVDictionary* opened = options.release();
  const AvLogCapture log(encoder);
  const int error = avcodec_open2(encoder, codec, &opened);
  options.reset(opened);
  if (error < 0) {
    // Memory or threads that ran out are said as such, not as a refusal.
    const HRESULT hr = HResultFromAVError(error);
    if (hr == E_OUTOFMEMORY) return hr;
    const std::string said = log.LastError().empty() ? std::string() : " (" + log.LastError() + ")";
    return host::FailWithDescription(hr, file_->Path() + ": the " + encoding_.encoder + " encoder refuses " +
                                             std::to_string(width_) + "x" + std::to_string(height_) + " pictures" +
                                             said);
  }
  return S_OK;
}

// The conversion of ffmpeg's command line: bicubic, and 4:2:0 chroma where
// MPEG-2 puts it (between the rows, as its scale filter sets it).
HRESULT EncodingWriter::OpenScaler() {
  scaler_.reset(sws_alloc_context());
  SwsContext* scaler = scaler_.get();
  if (scaler == nullptr) return E_OUTOFMEMORY;
  const AVPixelFormat source = format_.bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
  av_opt_set_int(scaler, "srcw", width_, 0);
  av_opt_set_int(scaler, "srch", height_, 0);
  av_opt_set_int(scaler, "src_format", source, 0);
  av_opt_set_int(scaler, "dstw", width_, 0);
  av_opt_set_int(scaler, "dsth", height_, 0);
  av_opt_set_int(scaler, "dst_format", encoding_.pixels, 0);
  av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC, 0);
  if (encoding_.pixels == AV_PIX_FMT_YUV420P) {
    // Set before the scaler is made: with the ranges the same, it would
    // take a fast path that neither filters the chroma nor scales the range.
    av_opt_set_int(scaler, "src_range", 1, 0);
    av_opt_set_int(scaler, "dst_range", 0, 0);
    av_opt_set_int(scaler, "dst_v_chr_pos", 128, 0);
  }
  const int error = sws_init_context(scaler, nullptr, nullptr);
  if (error < 0) return HResultFromAVError(error);
  if (encoder_->colorspace != AVCOL_SPC_RGB) {
    const int matrix = encoder_->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(matrix), 0, 0, 1 << 16,
                             1 << 16);
  }
  return S_OK;
}

HRESULT EncodingWriter::Begin() {
  if (!connected_) return VFW_E_NOT_CONNECTED;
  if (muxer_) return VFW_E_WRONG_STATE;
  AVFormatContext* context = nullptr;
  int error = avformat_alloc_output_context2(&context, nullptr, encoding_.muxer, nullptr);
  if (error < 0) return HResultFromAVError(error);
  muxer_.reset(context);
  HRESULT hr = file_->Attach(context, kBufferSize, false);
  if (FAILED(hr)) return hr;
  hr = OpenEncoder();
  if (FAILED(hr)) return hr;

  AVStream* stream = avformat_new_stream(context, nullptr);
  packet_.reset(av_packet_alloc());
  if (stream == nullptr || !packet_) return E_OUTOFMEMORY;
  error = avcodec_parameters_from_context(stream->codecpar, encoder_.get());
  if (error < 0) return HResultFromAVError(error);
  stream->time_base = encoder_->time_base;
  stream->avg_frame_rate = rate_;

  hr = OpenScaler();
  if (FAILED(hr)) return hr;
  if (width_ != format_.width || height_ != format_.height) {
    padded_.assign(static_cast<size_t>(width_) * (format_.bitCount / 8) * static_cast<size_t>(height_), 0);
  }

  std::unique_ptr<AVDictionary, DictionaryDeleter> options(Options(encoding_.muxerOptions));
  AVDictionary* given = options.release();
  const AvLogCapture log(context);
  error = avformat_write_header(context, &given);
  options.reset(given);
  if (error < 0) return Failure(error, log.LastError());
  encoder_thread_ = std::thread([this] { EncodeQueued(); });
  return S_OK;
}

HRESULT EncodingWriter::SparePicture(FramePtr* picture) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!spare_.empty()) {
      *picture = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!*picture) {
    picture->reset(av_frame_alloc());
    if (!*picture) return E_OUTOFMEMORY;
    (*picture)->format = encoding_.pixels;
    (*picture)->width = width_;
    (*picture)->height = height_;
    const int error = av_frame_get_buffer(picture->get(), 0);
    if (error < 0) return HResultFromAVError(error);
  }
  // The encoder may still hold the buffer of a picture it was given.
  const int error = av_frame_make_writable(picture->get());
  return error < 0 ? HResultFromAVError(error) : S_OK;
}

HRESULT EncodingWriter::Queue(FramePtr picture) {
  std::unique_lock<std::mutex> hold(lock_);
  // Two pictures waiting keep the encoder busy while the next image loads.
  changed_.wait(hold, [this] { return encoderDone_ || queued_.size() < 2; });
  if (encoderDone_) return FAILED(encoderResult_) ? encoderResult_ : VFW_E_WRONG_STATE;
  queued_.push_back(std::move(picture));
  changed_.notify_all();
  return S_OK;
}

void EncodingWriter::EncodeQueued() {
  HRESULT hr = S_OK;
  for (;;) {
    FramePtr picture;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [this] { return !queued_.empty(); });
      picture = std::move(queued_.front());
      queued_.pop_front();
      changed_.notify_all();
      // What is dropped needs no draining.
      if (aborting_) break;
    }
    hr = Encode(picture.get());
    if (FAILED(hr) || !picture) break;
    std::lock_guard<std::mutex> hold(lock_);
    spare_.push_back(std::move(picture));
  }
  std::lock_guard<std::mutex> hold(lock_);
  encoderDone_ = true;
  encoderResult_ = hr;
  if (FAILED(hr)) GetErrorInfo(0, encoderReason_.put());
  changed_.notify_all();
}

HRESULT EncodingWriter::JoinEncoder() {
  if (!encoder_thread_.joinable()) return S_OK;
  encoder_thread_.join();
  if (encoderReason_) SetErrorInfo(0, encoderReason_.get());
  return encoderResult_;
}

HRESULT EncodingWriter::Deliver(const uint8_t* frame, REFERENCE_TIME) {
  if (!muxer_) return VFW_E_WRONG_STATE;
  // The DIB's rows run bottom-up: the top row is the last.
  const size_t stride = format_.Stride();
  const uint8_t* top = frame + stride * static_cast<size_t>(format_.height - 1);
  const uint8_t* rows[4] = {top};
  int strides[4] = {-static_cast<int>(stride)};
  if (!padded_.empty()) {
    // Top-down, each row and then the last one again out to the even size.
    const size_t pixel = format_.bitCount / 8;
    const size_t used = pixel * static_cast<size_t>(format_.width);
    const size_t paddedStride = pixel * static_cast<size_t>(width_);
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = top - stride * static_cast<size_t>(std::min(y, static_cast<int>(format_.height) - 1));
      uint8_t* out = padded_.data() + paddedStride * static_cast<size_t>(y);
      std::memcpy(out, row, used);
      for (size_t x = used; x < paddedStride; x += pixel) std::memcpy(out + x, row + used - pixel, pixel);
    }
    rows[0] = padded_.data();
    strides[0] = static_cast<int>(paddedStride);
  }
  FramePtr picture;
  HRESULT hr = SparePicture(&picture);
  if (FAILED(hr)) return hr;
  sws_scale(scaler_.get(), rows, strides, 0, height_, picture->data, picture->linesize);
  picture->pts = frames_;
  hr = Queue(std::move(picture));
  if (FAILED(hr)) return hr == VFW_E_WRONG_STATE ? hr : JoinEncoder();
  ++frames_;
  return S_OK;
}

HRESULT EncodingWriter::Encode(const AVFrame* picture) {
  const AvLogCapture log;
  int error = avcodec_send_frame(encoder_.get(), picture);
  if (error < 0) return EncoderFailure(error, log.LastError());
  AVStream* stream = muxer_->streams[0];
  for (;;) {
    error = avcodec_receive_packet(encoder_.get(), packet_.get());
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return S_OK;
    if (error < 0) return EncoderFailure(error, log.LastError());
    av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream->time_base);
    packet_->stream_index = 0;
    error = av_interleaved_write_frame(muxer_.get(), packet_.get());
    if (error < 0 || file_->WriteFailed()) return Failure(error, log.LastError());
  }
}

HRESULT EncodingWriter::End(REFERENCE_TIME) {
  if (!muxer_ || !encoder_thread_.joinable()) return VFW_E_WRONG_STATE;
  HRESULT hr = Queue(nullptr);
  if (SUCCEEDED(hr) || hr != VFW_E_WRONG_STATE) hr = JoinEncoder();
  if (SUCCEEDED(hr)) {
    const AvLogCapture log(muxer_.get());
    const int error = av_write_trailer(muxer_.get());
    if (error < 0 || file_->WriteFailed()) hr = Failure(error, log.LastError());
  }
  Free();
  if (FAILED(hr)) {
    file_->Drop();
    return hr;
  }
  return file_->Publish();
}

void EncodingWriter::Free() {
  if (encoder_thread_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      aborting_ = true;
      queued_.clear();
      queued_.push_back(nullptr);
      changed_.notify_all();
    }
    encoder_thread_.join();
  }
  queued_.clear();
  spare_.clear();
  muxer_.reset();
  file_->Detach();
  encoder_.reset();
  scaler_.reset();
  packet_.reset();
  padded_ = {};
}

void EncodingWriter::Abort() {
  Free();
  file_->Drop();
}

}  // namespace platform
