// The AVI multiplexer's work over libavformat: uncompressed DIB frames in
// one video stream at the group's rate, with the OpenDML index that keeps
// files past 1 GiB readable. The file is opened at once and appears under
// its name when it is finished: one that is not (the stream failed or
// never ran, the process was killed) leaves nothing, and a file that had
// the name stays as it was.
#pragma once

#include <memory>
#include <string>

#include "host/posix/pending_file.h"
#include "platform/av/ffmpeg.h"
#include "platform/graph/renderer.h"

namespace platform {

class AviWriter final : public Renderer {
 public:
  // Opens the file for writing; the host's error when the name can't be
  // written (see PendingFile).
  static HRESULT Create(const std::string& path, std::shared_ptr<AviWriter>* writer);
  ~AviWriter() override;

  HRESULT Connect(const DibFormat& format, double fps) override;
  HRESULT Begin() override;
  HRESULT Deliver(const uint8_t* frame, REFERENCE_TIME time) override;
  HRESULT End(REFERENCE_TIME end) override;
  void Abort() override;

 private:
  explicit AviWriter(std::unique_ptr<host::PendingFile> file) : file_(std::move(file)) {}

  static int WriteOut(void* opaque, uint8_t* bytes, int size);
  static int64_t SeekOut(void* opaque, int64_t offset, int whence);
  // The failure behind a libavformat error: the file's own error first,
  // its reason naming the file.
  HRESULT Failure(int error) const;
  // Writes the rate into the finished headers as it is asked for.
  HRESULT StampRate();
  void FreeMuxer();

  std::unique_ptr<host::PendingFile> file_;
  int writeError_ = 0;  // errno of the first failed write
  bool connected_ = false;
  DibFormat format_;
  AVRational rate_{0, 1};
  // The muxer writes through io_, and goes first.
  IoContextPtr io_;
  OutputFormatPtr muxer_;
  PacketPtr packet_;
  int64_t frames_ = 0;
};

}  // namespace platform
