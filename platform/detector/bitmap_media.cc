#include "platform/detector/bitmap_media.h"

#include <string>

#include "host/error_info.h"
#include "host/file_io.h"
#include "host/posix/file_access.h"
#include "platform/detector/av_media.h"
#include "platform/dib/video_format.h"

namespace platform {

bool BitmapMedia::Recognizes(const std::string& path) {
  // Only a regular file is looked into: a FIFO opened here and closed
  // again leaves its writer a moment with no reader, in which its write
  // ends it (a broken pipe), and the stream's own open then waits for a
  // writer that never comes.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != FILE_ATTRIBUTE_NORMAL && attributes != FILE_ATTRIBUTE_READONLY) return false;
  const host::FileDescriptor file = host::OpenForReading(path);
  char start[2];
  return file.Valid() && host::ReadAt(file.get(), start, sizeof(start), 0) == 2 && start[0] == 'B' && start[1] == 'M';
}

HRESULT BitmapMedia::Open(const std::string& path, std::unique_ptr<OpenedMedia>* media) {
  BitmapFile file;
  const HRESULT hr = file.Open(path);
  if (FAILED(hr)) return host::FailWithDescription(hr, path + ": " + file.Problem());
  media->reset(new BitmapMedia(path, file.Header()));
  return S_OK;
}

HRESULT BitmapMedia::StreamMediaType(LONG index, AM_MEDIA_TYPE* type) const {
  if (index != 0) return E_INVALIDARG;
  return MediaTypeFromDib(header_.Dib(), type);
}

HRESULT BitmapMedia::BitmapFormat(LONG index, VIDEOINFOHEADER* format) const {
  if (index != 0) return E_INVALIDARG;
  *format = Rgb24Format(header_.width, header_.height, 0);
  return S_OK;
}

HRESULT BitmapMedia::MakeBitmapGrabStream(LONG index, SampleGrabber* grabber, FrameSeeking seeking,
                                          std::shared_ptr<GraphStream>* stream) {
  if (index != 0) return E_INVALIDARG;
  if (grabbed_ == nullptr) {
    const HRESULT hr = AvMedia::Open(path_, &grabbed_);
    if (FAILED(hr)) return hr;
    // libavformat judges a file by its content, not by its header: data it
    // takes for another format, of another size, would fill samples larger
    // or smaller than the type the grabber was connected with.
    VIDEOINFOHEADER format;
    if (FAILED(grabbed_->BitmapFormat(0, &format)) || format.bmiHeader.biWidth != header_.width ||
        format.bmiHeader.biHeight != header_.height) {
      grabbed_.reset();
      return host::FailWithDescription(VFW_E_INVALID_FILE_FORMAT,
                                       path_ + ": its data is not the " + std::to_string(header_.width) + " x " +
                                           std::to_string(header_.height) + " bitmap its header declares");
    }
  }
  return grabbed_->MakeBitmapGrabStream(0, grabber, seeking, stream);
}

}  // namespace platform
