// The AVI multiplexer's work over libavformat: uncompressed DIB frames in
// one video stream at the group's rate, with the OpenDML index that keeps
// files past 1 GiB readable. The file is opened at once and appears under
// its name when it is finished: one that is not (the stream failed or
// never ran, the process was killed) leaves nothing, and a file that had
// the name stays as it was.
#pragma once

#include <memory>
#include <string>

#include "platform/ffmpeg/ffmpeg.h"
#include "platform/graph/renderer.h"
#include "platform/mux/output_file.h"

namespace platform {

class AviWriter final : public Renderer {
 public:
  // Opens the file for writing; the host's error when the name can't be
  // written (see OutputFile).
  static HRESULT Create(const std::string& path, std::shared_ptr<AviWriter>* writer);
  ~AviWriter() override;

  HRESULT Connect(const DibFormat& format, double fps) override;
  HRESULT Begin() override;
  HRESULT Deliver(const uint8_t* frame, REFERENCE_TIME time) override;
  HRESULT End(REFERENCE_TIME end) override;
  void Abort() override;

 private:
  explicit AviWriter(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

  // Writes the rate into the finished headers as it is asked for.
  HRESULT StampRate();
  void FreeMuxer();

  // The muxer writes through the file's I/O, and goes first.
  std::unique_ptr<OutputFile> file_;
  bool connected_ = false;
  DibFormat format_;
  AVRational rate_{0, 1};
  OutputFormatPtr muxer_;
  PacketPtr packet_;
  int64_t frames_ = 0;
};

}  // namespace platform
