/*
 * Turns two passes over the same bottom-up DIB frames into a GIF with one shared palette. Create
 * and Connect fix the file, the size and the rate; Begin opens the palettegen graph, and Deliver
 * copies a frame into picture_, pushes it and pulls what is ready. NextPass ends the first graph,
 * takes its palette and opens the paletteuse graph, the encoder and the muxer, after which the
 * same Deliver leads through Encode into the file. End drains graph, encoder and muxer in that
 * order, then publishes the file, or drops it on a failure.
 */
#include "platform/mux/gif_writer.h"

#include <string>

#include "host/error_info.h"
#include "platform/ffmpeg/av_error.h"
#include "platform/ffmpeg/av_log_capture.h"
#include "platform/ffmpeg/memory_headroom.h"
#include "platform/mux/video_rate.h"

namespace platform {
namespace {

constexpr int kBufferSize = 256 * 1024;

// The frames go to the filters as the one format that palettegen and
// paletteuse take (B, G, R, A in memory), converted here: a scaler that the
// graph put in for them would start threads of its own, and FFmpeg 5.1's
// crashes on the frame after one of them could not start, or its filter
// drops the frame with a code that means "more input wanted".
constexpr AVPixelFormat kFilterPixels = AV_PIX_FMT_BGRA;

struct InOutDeleter {
  void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};

// Puts a new link in front of `next` and owns that list from the call on: when the allocation
// fails it frees `next`, so the caller has nothing left to clean up.
AVFilterInOut* Link(const char* name, AVFilterContext* filter, AVFilterInOut* next) {
  AVFilterInOut* link = avfilter_inout_alloc();
  if (link == nullptr) {
    avfilter_inout_free(&next);
    return nullptr;
  }
  link->name = av_strdup(name);
  link->filter_ctx = filter;
  link->pad_idx = 0;
  link->next = next;
  return link;
}

}  // namespace

HRESULT GifWriter::Create(const std::string& path, std::shared_ptr<GifWriter>* writer) {
  std::unique_ptr<OutputFile> file;
  const HRESULT hr = OutputFile::Create(path, &file);
  if (FAILED(hr)) return hr;
  writer->reset(new GifWriter(std::move(file)));
  return S_OK;
}

GifWriter::~GifWriter() { Abort(); }

HRESULT GifWriter::Connect(const DibFormat& format, double fps) {
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  const AVRational rate = VideoRate(fps);
  if (!IsSupportedDib(format) || rate.num <= 0) return VFW_E_TYPE_NOT_ACCEPTED;
  // A GIF counts its frames' delays in hundredths of a second, and sides
  // of 16 bits; browsers and FFmpeg's reader show a delay of 1 hundredth
  // as 10, so that above 50 frames a second some frames would stay ten
  // times too long.
  if (av_cmp_q(rate, {50, 1}) > 0) {
    // At exactly 50 each delay is 2. At 60 the starts 0, 1, 3, 5 would make delays of 1, 2 and 2.
    return host::FailWithDescription(
        VFW_E_TYPE_NOT_ACCEPTED,
        file_->Path() + ": a GIF shows at most 50 frames a second (players show a delay of 1 hundredth as 10)");
  }
  if (format.width > 65535 || format.height > 65535) {
    return host::FailWithDescription(VFW_E_TYPE_NOT_ACCEPTED, file_->Path() + ": a GIF is at most 65535 pixels a side");
  }
  format_ = format;
  rate_ = rate;
  connected_ = true;
  return S_OK;
}

// Rounds the time from the start, not each delay, so that errors never add up: at 30 fps frames 0
// to 3 start at 0, 3, 6 and 10. Connect has made sure that rate_.num is above 0.
int64_t GifWriter::Hundredths(int64_t k) const {
  return av_rescale_rnd(k, int64_t{100} * rate_.den, rate_.num, AV_ROUND_DOWN);
}

// A write error kept by the file says more than the code that the muxer made of it, so it goes
// first.
HRESULT GifWriter::Failure(int error) const {
  if (file_->WriteFailed()) return file_->Failure(error);
  return HResultFromAVError(error);
}

// Replaces the graph of the pass before, which frees its filters; source_ and sink_ then point
// into the new one. `palette` has to hold a reference of its own, as NextPass's does.
HRESULT GifWriter::OpenGraph(const char* filters, const AVFrame* palette) {
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return E_OUTOFMEMORY;
  AVFilterGraph* graph = graph_.get();
  // The time base is the rate turned over, so that a frame's pts is simply its number: 25/2 fps
  // gives 2/25 of a second a step.
  const std::string args = "video_size=" + std::to_string(format_.width) + "x" + std::to_string(format_.height) +
                           ":pix_fmt=" + std::to_string(kFilterPixels) + ":time_base=" + std::to_string(rate_.den) +
                           "/" + std::to_string(rate_.num) + ":pixel_aspect=1/1";
  int error =
      avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr, graph);
  if (error >= 0) {
    error = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
  }
  AVFilterContext* paletteSource = nullptr;
  if (error >= 0 && palette != nullptr) {
    const std::string paletteArgs = "video_size=" + std::to_string(palette->width) + "x" +
                                    std::to_string(palette->height) + ":pix_fmt=" + std::to_string(palette->format) +
                                    ":time_base=1/100:pixel_aspect=1/1";
    error = avfilter_graph_create_filter(&paletteSource, avfilter_get_by_name("buffer"), "palette", paletteArgs.c_str(),
                                         nullptr, graph);
  }
  if (error < 0) return HResultFromAVError(error);
  // Named from the side of the filters made above: the sources' outputs feed [in] and [pal], and
  // the sink's input takes [out].
  AVFilterInOut* outputs =
      Link("in", source_, paletteSource != nullptr ? Link("pal", paletteSource, nullptr) : nullptr);
  AVFilterInOut* inputs = Link("out", sink_, nullptr);
  // A failed inner Link shows only as a missing `next`, since the outer one succeeds with a null
  // list.
  if (outputs == nullptr || inputs == nullptr || (paletteSource != nullptr && outputs->next == nullptr)) {
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    return E_OUTOFMEMORY;
  }
  // The parser takes the links it uses and leaves the rest in the two lists, so both are freed
  // whether it succeeds or not.
  error = avfilter_graph_parse_ptr(graph, filters, &inputs, &outputs, nullptr);
  avfilter_inout_free(&outputs);
  avfilter_inout_free(&inputs);
  if (error >= 0) error = avfilter_graph_config(graph, nullptr);
  // The one palette, for every frame after it.
  if (error >= 0 && paletteSource != nullptr) {
    // The flag leaves the caller its reference to the palette. The null frame after it ends this
    // input, so that the filter does not wait for another palette.
    error = av_buffersrc_add_frame_flags(paletteSource, const_cast<AVFrame*>(palette), AV_BUFFERSRC_FLAG_KEEP_REF);
    if (error >= 0) error = av_buffersrc_add_frame(paletteSource, nullptr);
  }
  return error < 0 ? HResultFromAVError(error) : S_OK;
}

HRESULT GifWriter::Begin() {
  if (!connected_) return VFW_E_NOT_CONNECTED;
  // second_ stays set when End frees the graph, so a finished writer refuses to begin again.
  if (graph_ || second_) return VFW_E_WRONG_STATE;
  picture_.reset(av_frame_alloc());
  filtered_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!picture_ || !filtered_ || !packet_) return E_OUTOFMEMORY;
  picture_->format = kFilterPixels;
  picture_->width = format_.width;
  picture_->height = format_.height;
  const int error = av_frame_get_buffer(picture_.get(), 0);
  if (error < 0) return HResultFromAVError(error);
  return OpenGraph("[in]palettegen[out]", nullptr);
}

HRESULT GifWriter::Push(const uint8_t* frame) {
  // The graph may still hold a reference to the picture pushed before; this gives picture_ a
  // buffer of its own rather than writing over pixels in use.
  int error = av_frame_make_writable(picture_.get());
  if (error < 0) return HResultFromAVError(error);
  const size_t stride = format_.Stride();
  const size_t bytes = format_.bitCount / 8;
  for (LONG y = 0; y < format_.height; ++y) {
    // A DIB's rows are stored from the bottom up: with a height of 3, output row 0 reads stored
    // row 2.
    const uint8_t* in = frame + stride * static_cast<size_t>(format_.height - 1 - y);
    uint8_t* out = picture_->data[0] + static_cast<ptrdiff_t>(y) * picture_->linesize[0];
    // The fourth byte of 32 bits is unused (as in the AVI's frames, it is
    // no alpha): every pixel is opaque.
    for (LONG x = 0; x < format_.width; ++x, in += bytes, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 0xff;
    }
  }
  picture_->pts = frames_;
  error = av_buffersrc_add_frame_flags(source_, picture_.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
  return error < 0 ? HResultFromAVError(error) : S_OK;
}

// Loops until the sink wants more input or has ended; both count as success. Asking the sink is
// also what makes the filters work on the frame just pushed.
HRESULT GifWriter::Pull(AVFrame* palette) {
  for (;;) {
    const int error = av_buffersink_get_frame(sink_, filtered_.get());
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return S_OK;
    if (error < 0) return HResultFromAVError(error);
    if (palette != nullptr) {
      av_frame_unref(palette);
      // Moves the reference out, which leaves filtered_ empty for the next round of the loop.
      av_frame_move_ref(palette, filtered_.get());
      continue;
    }
    const HRESULT hr = Encode(filtered_.get());
    av_frame_unref(filtered_.get());
    if (FAILED(hr)) return hr;
  }
}

// The time argument is ignored: a frame's place comes from frames_, which goes up only once the
// frame has passed through.
HRESULT GifWriter::Deliver(const uint8_t* frame, REFERENCE_TIME) {
  if (!graph_) return VFW_E_WRONG_STATE;
  const AvLogCapture log;
  HRESULT hr = Push(frame);
  if (SUCCEEDED(hr)) hr = Pull(nullptr);
  if (FAILED(hr)) return hr;
  // The first pass only counts colours: the palette comes at its end.
  ++frames_;
  return S_OK;
}

HRESULT GifWriter::NextPass() {
  if (!graph_ || second_) return VFW_E_WRONG_STATE;
  FramePtr palette(av_frame_alloc());
  if (!palette) return E_OUTOFMEMORY;
  // The null frame ends the first pass's input, and only then does palettegen give out its
  // palette.
  int error = av_buffersrc_add_frame(source_, nullptr);
  if (error < 0) return HResultFromAVError(error);
  HRESULT hr = Pull(palette.get());
  if (FAILED(hr)) return hr;
  // No palette came: the filters' threads or memory ran out, or worse.
  if (palette->data[0] == nullptr) return !MemoryToSpare() || !ThreadToSpare() ? E_OUTOFMEMORY : E_UNEXPECTED;
  // Set before the steps that can fail, so that a failed NextPass can't be tried again on a
  // half-opened writer.
  second_ = true;
  // Frame numbers start again, as the second graph sees the same sequence from its beginning.
  frames_ = 0;
  hr = OpenGraph("[in][pal]paletteuse[out]", palette.get());
  if (FAILED(hr)) return hr;

  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
  if (codec == nullptr) return VFW_E_UNSUPPORTED_STREAM;
  hr = CheckMemoryToSpare();
  if (FAILED(hr)) return hr;
  encoder_.reset(avcodec_alloc_context3(codec));
  if (!encoder_) return E_OUTOFMEMORY;
  encoder_->width = format_.width;
  encoder_->height = format_.height;
  encoder_->pix_fmt = AV_PIX_FMT_PAL8;
  encoder_->time_base = {1, 100};
  encoder_->sample_aspect_ratio = {1, 1};
  error = avcodec_open2(encoder_.get(), codec, nullptr);
  if (error < 0) return HResultFromAVError(error);

  AVFormatContext* context = nullptr;
  error = avformat_alloc_output_context2(&context, nullptr, "gif", nullptr);
  if (error < 0) return HResultFromAVError(error);
  muxer_.reset(context);
  // The I/O context must be in place before the header is written through it.
  hr = file_->Attach(context, kBufferSize, false);
  if (FAILED(hr)) return hr;
  AVStream* stream = avformat_new_stream(context, nullptr);
  if (stream == nullptr) return E_OUTOFMEMORY;
  error = avcodec_parameters_from_context(stream->codecpar, encoder_.get());
  if (error < 0) return HResultFromAVError(error);
  // Only a wish: the muxer may choose another time base while writing the header, so Encode
  // converts to the stream's.
  stream->time_base = {1, 100};
  stream->avg_frame_rate = rate_;
  const AvLogCapture log(context);
  error = avformat_write_header(context, nullptr);
  if (error < 0)
    return file_->WriteFailed() ? file_->Failure(error) : FailWithAVError(error, file_->Path(), log.LastError());
  return S_OK;
}

// Sends one picture and writes every packet that is ready; a null picture drains the encoder at
// the end.
HRESULT GifWriter::Encode(const AVFrame* picture) {
  int error = avcodec_send_frame(encoder_.get(), picture);
  if (error < 0) return HResultFromAVError(error);
  AVStream* stream = muxer_->streams[0];
  for (;;) {
    error = avcodec_receive_packet(encoder_.get(), packet_.get());
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return S_OK;
    if (error < 0) return HResultFromAVError(error);
    // Each frame starts where its time falls in hundredths.
    const int64_t start = Hundredths(encoded_);
    packet_->pts = packet_->dts = av_rescale_q(start, {1, 100}, stream->time_base);
    // Lasts until the next frame's start, with no gap: at 30 fps frame 2 starts at 6 and frame 3
    // at 10, a duration of 4.
    packet_->duration = av_rescale_q(Hundredths(encoded_ + 1) - start, {1, 100}, stream->time_base);
    packet_->stream_index = 0;
    ++encoded_;
    error = av_interleaved_write_frame(muxer_.get(), packet_.get());
    // The file is asked as well, because a failed write of buffered data need not show in this
    // call's result.
    if (error < 0 || file_->WriteFailed()) return Failure(error);
  }
}

HRESULT GifWriter::End(REFERENCE_TIME) {
  if (!graph_ || !second_ || !muxer_) return VFW_E_WRONG_STATE;
  const AvLogCapture log;
  int error = av_buffersrc_add_frame(source_, nullptr);
  HRESULT hr = error < 0 ? HResultFromAVError(error) : Pull(nullptr);
  if (SUCCEEDED(hr)) hr = Encode(nullptr);
  if (SUCCEEDED(hr)) {
    // The muxer holds the last frame back and would give it the delay of
    // the one before.
    const int64_t last = encoded_ > 0 ? Hundredths(encoded_) - Hundredths(encoded_ - 1) : 0;
    // With four frames at 30 fps the last lasts 13 - 10 = 3, where the one before lasted 4.
    error = av_opt_set_int(muxer_->priv_data, "final_delay", last, 0);
    if (error >= 0) error = av_write_trailer(muxer_.get());
    if (error < 0 || file_->WriteFailed()) hr = Failure(error);
  }
  Free();
  if (FAILED(hr)) {
    file_->Drop();
    return hr;
  }
  return file_->Publish();
}

// The muxer goes before Detach because it points to the I/O context. source_ and sink_ belong to
// the graph and are cleared with it. Calling this again does no harm, as End followed by the
// destructor does.
void GifWriter::Free() {
  muxer_.reset();
  file_->Detach();
  graph_.reset();
  source_ = sink_ = nullptr;
  encoder_.reset();
  picture_.reset();
  filtered_.reset();
  packet_.reset();
}

void GifWriter::Abort() {
  Free();
  file_->Drop();
}

}  // namespace platform
