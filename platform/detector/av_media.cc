#include "platform/detector/av_media.h"

#include <climits>
#include <utility>

#include "host/error_info.h"
#include "host/posix/reading_lease.h"
#include "media/identifiers.h"
#include "platform/decode/still_picture.h"
#include "platform/detector/av_grab_stream.h"
#include "platform/detector/stoppable_input.h"
#include "platform/dib/dib_format.h"
#include "platform/dib/video_format.h"
#include "platform/ffmpeg/av_error.h"
#include "platform/ffmpeg/av_log_capture.h"

namespace platform {
namespace {

constexpr AVRational kReferenceTime = {1, 10000000};

// The stream's duration, else the file's, in 100 ns units; 0 when neither
// is known.
REFERENCE_TIME Duration(const AVFormatContext& input, const AVStream& stream) {
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
    return av_rescale_q(stream.duration, stream.time_base, kReferenceTime);
  }
  if (input.duration != AV_NOPTS_VALUE && input.duration > 0) {
    return av_rescale_q(input.duration, AV_TIME_BASE_Q, kReferenceTime);
  }
  return 0;
}

REFERENCE_TIME FrameDuration(const AVStream& stream) {
  const AVRational rate = StreamFrameRate(stream);
  return rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), kReferenceTime) : 0;
}

// The stream's FOURCC or format tag: the container's own, else the one
// that AVI files use for its codec.
DWORD Tag(const AVCodecParameters& parameters) {
  if (parameters.codec_tag != 0) return parameters.codec_tag;
  const AVCodecTag* const tables[] = {
      parameters.codec_type == AVMEDIA_TYPE_VIDEO ? avformat_get_riff_video_tags() : avformat_get_riff_audio_tags(),
      nullptr};
  return av_codec_get_tag(tables, parameters.codec_id);
}

// The compressed format as the file describes it, but for the picture's
// sides, which are those of the upright picture.
VIDEOINFOHEADER CodedFormat(const AVStream& stream, const Orientation& orientation) {
  const AVCodecParameters& parameters = *stream.codecpar;
  const int width = orientation.transpose ? parameters.height : parameters.width;
  const int height = orientation.transpose ? parameters.width : parameters.height;
  VIDEOINFOHEADER format{};
  format.rcSource = {0, 0, width, height};
  format.rcTarget = format.rcSource;
  format.dwBitRate = static_cast<DWORD>(std::min<int64_t>(std::max<int64_t>(parameters.bit_rate, 0), UINT32_MAX));
  format.AvgTimePerFrame = FrameDuration(stream);
  BITMAPINFOHEADER& bmi = format.bmiHeader;
  bmi.biSize = sizeof(BITMAPINFOHEADER);
  bmi.biWidth = width;
  bmi.biHeight = height;
  bmi.biPlanes = 1;
  bmi.biBitCount = static_cast<WORD>(parameters.bits_per_coded_sample > 0 ? parameters.bits_per_coded_sample : 24);
  bmi.biCompression = Tag(parameters);
  return format;
}

// The aspect of the upright picture as shown, in *x : *y, where the
// stream's pixels are not square; 0 : 0 where they are or nothing says.
void DisplayAspect(AVFormatContext& input, AVStream& stream, const Orientation& orientation, int* x, int* y) {
  *x = 0;
  *y = 0;
  const AVRational sample = av_guess_sample_aspect_ratio(&input, &stream, nullptr);
  const AVCodecParameters& parameters = *stream.codecpar;
  if (sample.num <= 0 || sample.den <= 0 || sample.num == sample.den || parameters.width <= 0 || parameters.height <= 0)
    return;
  av_reduce(x, y, int64_t{parameters.width} * sample.num, int64_t{parameters.height} * sample.den, INT_MAX);
  if (orientation.transpose) std::swap(*x, *y);
}

// True when the file holds audio or video streams and not one of them
// could be read (a text file named as a picture, say): no media at all.
bool NoStreamReadable(const AVFormatContext& input) {
  bool any = false;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVCodecParameters& parameters = *input.streams[i]->codecpar;
    if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
      if (parameters.width > 0 && parameters.height > 0) return false;
      any = true;
    } else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO) {
      if (parameters.sample_rate > 0) return false;
      any = true;
    }
  }
  return any;
}

// A raw stream's demuxer has no timestamps to tell its rate by and only
// assumes one (FFmpeg 7 gives any raw H.264 stream 25 a second); the
// stream's own headers, as the library reads them, say it where the
// library keeps their reading.
void TakeRatesOfRawStreams(AVFormatContext& input) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 100)
  if ((input.iformat->flags & AVFMT_NOTIMESTAMPS) == 0) return;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    AVStream& stream = *input.streams[i];
    const AVRational rate = stream.codecpar->framerate;
    if (rate.num > 0 && rate.den > 0) stream.avg_frame_rate = rate;
  }
#else
  static_cast<void>(input);
#endif
}

}  // namespace

HRESULT AvMedia::Open(const std::string& path, std::unique_ptr<OpenedMedia>* media) {
  AVFormatContext* opened = avformat_alloc_context();
  if (opened == nullptr) return E_OUTOFMEMORY;
  const std::shared_ptr<std::atomic<bool>> stoppable = MakeReadsStoppable(opened);
  const AvLogCapture log(opened);
  int error = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
  if (error < 0) return FailWithAVError(error, path, log.LastError());
  // The file stays held for reading as long as any stream reads it.
  auto lease = std::make_shared<host::ReadingLease>(path);
  std::shared_ptr<AVFormatContext> input(
      opened, [lease, stoppable](AVFormatContext* context) { InputFormatDeleter()(context); });
  // Streams whose parameters stay unknown are still listed, as the command
  // line lists them, as long as one stream of the file could be read.
  error = avformat_find_stream_info(input.get(), nullptr);
  if (error < 0 && input->nb_streams == 0) return FailWithAVError(error, path, log.LastError());
  TakeRatesOfRawStreams(*input);
  if (NoStreamReadable(*input))
    return host::FailWithDescription(VFW_E_INVALID_FILE_FORMAT, path + ": no stream of it can be read");
  // A photo's orientation comes with its decoded picture alone, which is
  // decoded from the file opened again: not from a pipe, whose pictures
  // can't be read twice (they are a video's frames, as a camera sends
  // them).
  std::optional<Orientation> still;
  if (IsPictureFormat(*input->iformat) && (input->pb == nullptr || (input->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0)) {
    FramePtr picture;
    const HRESULT hr = DecodeStillPicture(path, &picture);
    if (FAILED(hr)) return hr;
    still = OrientationOf(DisplayMatrix(*picture));
  }
  media->reset(new AvMedia(std::move(input), still));
  return S_OK;
}

AvMedia::AvMedia(std::shared_ptr<AVFormatContext> input, std::optional<Orientation> still) : input_(std::move(input)) {
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    const AVStream& stream = *input_->streams[i];
    const AVMediaType kind = stream.codecpar->codec_type;
    if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) continue;
    // Cover art of a music file is a picture, not a video stream.
    if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) continue;
    Entry entry{};
    entry.index = static_cast<int>(i);
    entry.video = kind == AVMEDIA_TYPE_VIDEO;
    entry.subtype = FourccSubtype(Tag(*stream.codecpar));
    if (entry.video) {
      entry.still = still.has_value();
      entry.orientation = still.value_or(OrientationOf(DisplayMatrix(stream)));
      entry.format = CodedFormat(stream, entry.orientation);
      if (!entry.still) DisplayAspect(*input_, *input_->streams[i], entry.orientation, &entry.aspectX, &entry.aspectY);
    }
    entry.duration = Duration(*input_, stream);
    streams_.push_back(entry);
  }
}

const AvMedia::Entry* AvMedia::Find(LONG index) const {
  return index >= 0 && static_cast<size_t>(index) < streams_.size() ? &streams_[static_cast<size_t>(index)] : nullptr;
}

LONG AvMedia::StreamCount() const { return static_cast<LONG>(streams_.size()); }

HRESULT AvMedia::StreamMediaType(LONG index, AM_MEDIA_TYPE* type) const {
  const Entry* entry = Find(index);
  if (entry == nullptr) return E_INVALIDARG;
  if (entry->still) {
    return MediaTypeFromDib(Rgb24Dib(entry->format.bmiHeader), type);
  }
  if (entry->video && entry->aspectX > 0) {
    return MakeVideoType2(entry->subtype, entry->format, static_cast<DWORD>(entry->aspectX),
                          static_cast<DWORD>(entry->aspectY), type);
  }
  if (entry->video) return MakeVideoType(entry->subtype, entry->format, type);
  // Nothing here reads audio formats: an audio type carries no format block.
  *type = AM_MEDIA_TYPE{};
  type->majortype = MEDIATYPE_Audio;
  type->subtype = entry->subtype;
  type->bFixedSizeSamples = TRUE;
  type->lSampleSize = 1;
  return S_OK;
}

HRESULT AvMedia::BitmapFormat(LONG index, VIDEOINFOHEADER* format) const {
  const Entry* entry = Find(index);
  if (entry == nullptr) return E_INVALIDARG;
  if (!entry->video) return VFW_E_TYPE_NOT_ACCEPTED;
  const LONG width = entry->format.bmiHeader.biWidth;
  const LONG height = entry->format.bmiHeader.biHeight;
  if (av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0 ||
      static_cast<int64_t>(DibStride(width, 24)) * height > INT32_MAX) {
    const std::string picture = width > 0 && height > 0
                                    ? "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                          " pixels, larger than can be read"
                                    : "a video stream of no known picture size";
    return host::FailWithDescription(VFW_E_INVALID_FILE_FORMAT, std::string(input_->url) + ": " + picture);
  }
  *format = Rgb24Format(width, height, entry->format.AvgTimePerFrame);
  return S_OK;
}

HRESULT AvMedia::MakeBitmapGrabStream(LONG index, SampleGrabber* grabber, FrameSeeking seeking,
                                      std::shared_ptr<GraphStream>* stream) {
  VIDEOINFOHEADER format;
  const HRESULT hr = BitmapFormat(index, &format);
  if (FAILED(hr)) return hr;
  if (streaming_) return VFW_E_WRONG_STATE;
  const Entry& entry = *Find(index);
  const HRESULT made =
      AvGrabStream::Create(input_, entry.index, entry.orientation, entry.duration, grabber, seeking, stream);
  streaming_ = SUCCEEDED(made);
  return made;
}

}  // namespace platform
