#include "platform/dib/bitmap_decoder.h"

#include <cstring>

#include "platform/ffmpeg/av_error.h"

namespace platform {

uint8_t* BitmapDecoder::FileBuffer(size_t size) {
  const size_t needed = size + AV_INPUT_BUFFER_PADDING_SIZE;
  if (needed > INT32_MAX) return nullptr;
  // The decoder has let go of the last packet's reference by now, so the
  // buffer is ours alone and can grow in place.
  if (file_ == nullptr || static_cast<size_t>(file_->size) < needed) {
    AVBufferRef* file = file_.release();
    const int error = av_buffer_realloc(&file, static_cast<int>(needed));
    file_.reset(file);
    if (error < 0) return nullptr;
  }
  std::memset(file_->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  return file_->data;
}

HRESULT BitmapDecoder::Open() {
  const AVCodec* bmp = avcodec_find_decoder(AV_CODEC_ID_BMP);
  if (bmp == nullptr) return VFW_E_UNSUPPORTED_STREAM;
  codec_.reset(avcodec_alloc_context3(bmp));
  packet_.reset(av_packet_alloc());
  decoded_.reset(av_frame_alloc());
  if (!codec_ || !packet_ || !decoded_) return E_OUTOFMEMORY;
  const int error = avcodec_open2(codec_.get(), bmp, nullptr);
  if (error < 0) {
    codec_.reset();
    return HResultFromAVError(error);
  }
  return S_OK;
}

HRESULT BitmapDecoder::Decode(size_t size, const AVFrame** picture) {
  if (file_ == nullptr || size + AV_INPUT_BUFFER_PADDING_SIZE > static_cast<size_t>(file_->size)) return E_UNEXPECTED;
  if (!codec_) {
    const HRESULT hr = Open();
    if (FAILED(hr)) return hr;
  }
  av_packet_unref(packet_.get());
  av_frame_unref(decoded_.get());
  packet_->buf = av_buffer_ref(file_.get());
  if (packet_->buf == nullptr) return E_OUTOFMEMORY;
  packet_->data = file_->data;
  packet_->size = static_cast<int>(size);
  int error = avcodec_send_packet(codec_.get(), packet_.get());
  av_packet_unref(packet_.get());
  if (error >= 0) error = avcodec_receive_frame(codec_.get(), decoded_.get());
  if (error < 0) {
    // A decoder that refused a packet may keep state about it: start afresh.
    // Whatever it refused is a damaged picture, unless memory ran out.
    codec_.reset();
    return error == AVERROR(ENOMEM) ? E_OUTOFMEMORY : VFW_E_INVALID_FILE_FORMAT;
  }
  *picture = decoded_.get();
  return S_OK;
}

}  // namespace platform
