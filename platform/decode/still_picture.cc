#include "platform/decode/still_picture.h"

#include <chrono>
#include <memory>
#include <string_view>

#include "host/error_info.h"
#include "platform/decode/av_decoder.h"
#include "platform/decode/frame_queue.h"
#include "platform/ffmpeg/av_error.h"
#include "platform/ffmpeg/lost_frame.h"

namespace platform {

bool IsPictureFormat(const AVInputFormat& format) {
  const std::string_view name = format.name;
  return name == "image2" || name == "gif" || name.ends_with("_pipe");
}

HRESULT DecodeStillPicture(const std::string& path, FramePtr* picture) {
  AVFormatContext* opened = nullptr;
  const int error = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
  if (error < 0) return HResultFromAVError(error);
  InputFormatPtr input(opened);
  if (!IsPictureFormat(*input->iformat) || input->nb_streams != 1 ||
      input->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    return VFW_E_INVALID_FILE_FORMAT;
  }
  std::unique_ptr<AvDecoder> decoder;
  HRESULT hr = AvDecoder::Open(input.get(), 0, FrameSeeking::kFromTheStart, &decoder);
  if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : VFW_E_INVALID_FILE_FORMAT;
  // One frame is decoded and nothing read after it, so the queue never
  // makes the decoder wait.
  FrameQueue queue(2);
  if (!queue.Valid()) return E_OUTOFMEMORY;
  decoder->Decode(queue, FrameRange{0, 1});
  AVFrame* frame = nullptr;
  double time = 0;
  // A picture that doesn't decode comes as a lost frame.
  if (queue.Pop(std::chrono::milliseconds(0), &frame, &time) != FrameQueue::Popped::kFrame || IsLostFrame(*frame)) {
    return queue.Result() == E_OUTOFMEMORY ? E_OUTOFMEMORY : VFW_E_INVALID_FILE_FORMAT;
  }
  // The decoder told of damage (a JPEG cut short, data it could not read)
  // and gave what it patched over it: no picture to take as the file's.
  if ((frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame->decode_error_flags != 0) {
    return host::FailWithDescription(
        HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT),
        path + ": the picture is damaged: its decoder patched over data it could not read");
  }
  if (*picture == nullptr) picture->reset(av_frame_alloc());
  if (*picture == nullptr) return E_OUTOFMEMORY;
  av_frame_unref(picture->get());
  av_frame_move_ref(picture->get(), frame);
  return S_OK;
}

}  // namespace platform
