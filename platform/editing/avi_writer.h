// The AVI multiplexer's work over libavformat: uncompressed DIB frames in
// one video stream at the group's rate, with the OpenDML index that keeps
// files past 1 GiB readable. The file is created at once; one that is not
// finished (the stream failed, stopped or never ran) is removed.
#pragma once

#include <memory>
#include <string>

#include "platform/av/ffmpeg.h"
#include "platform/graph/renderer.h"

namespace host {

class AviWriter final : public Renderer {
 public:
  // Creates (or empties) the file; the host's error when it can't.
  static HRESULT Create(const std::string& path, std::shared_ptr<AviWriter>* writer);
  ~AviWriter() override;

  HRESULT Connect(const DibFormat& format, double fps) override;
  HRESULT Begin() override;
  HRESULT Deliver(const uint8_t* frame, REFERENCE_TIME time) override;
  HRESULT End(REFERENCE_TIME end) override;
  void Abort() override;

 private:
  AviWriter(std::string path, int fd, bool removable) : path_(std::move(path)), fd_(fd), removable_(removable) {}

  static int WriteOut(void* opaque, uint8_t* bytes, int size);
  static int64_t SeekOut(void* opaque, int64_t offset, int whence);
  // The failure behind a libavformat error: the file's own error first.
  HRESULT Failure(int error) const;
  void FreeMuxer();
  void Remove();

  const std::string path_;
  int fd_;
  const bool removable_;
  int writeError_ = 0;  // errno of the first failed write
  bool connected_ = false;
  DibFormat format_;
  AVRational rate_{0, 1};
  AVIOContext* io_ = nullptr;
  OutputFormatPtr muxer_;
  PacketPtr packet_;
  int64_t frames_ = 0;
};

}  // namespace host
