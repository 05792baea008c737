// The GIF multiplexer: one palette made from the whole sequence, and every
// frame dithered to it, as ffmpeg's palettegen and paletteuse filters do at
// their defaults (libavfilter). The frames come twice (Passes): the first
// pass only counts their colours, so that memory stays flat however many
// there are. Frame delays are in hundredths of a second, each where its
// frame starts at the group's rate, rounded down: at 30 fps 3, 3, 4, ...,
// adding up to N / rate. The file appears under its name once complete.
#pragma once

#include <memory>
#include <string>

#include "platform/ffmpeg/ffmpeg.h"
#include "platform/graph/renderer.h"
#include "platform/mux/output_file.h"

namespace platform {

class GifWriter final : public Renderer {
 public:
  static HRESULT Create(const std::string& path, std::shared_ptr<GifWriter>* writer);
  ~GifWriter() override;

  HRESULT Connect(const DibFormat& format, double fps) override;
  HRESULT Begin() override;
  HRESULT Deliver(const uint8_t* frame, REFERENCE_TIME time) override;
  HRESULT End(REFERENCE_TIME end) override;
  void Abort() override;
  int Passes() const override { return 2; }
  // Makes the palette of the frames of the first pass, and opens the
  // encoder and the file's header for the second.
  HRESULT NextPass() override;

 private:
  explicit GifWriter(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

  // A graph of `filters` from the frames (and the palette, when given) to
  // a sink.
  HRESULT OpenGraph(const char* filters, const AVFrame* palette);
  // The DIB as a top-down frame for the graph, numbered by its frame.
  HRESULT Push(const uint8_t* frame);
  // Takes what the graph has ready: into the encoder in the second pass,
  // the palette (`palette`) in the first.
  HRESULT Pull(AVFrame* palette);
  HRESULT Encode(const AVFrame* picture);
  // Hundredths of a second from the start to frame k.
  int64_t Hundredths(int64_t k) const;
  HRESULT Failure(int error) const;
  void Free();

  std::unique_ptr<OutputFile> file_;
  bool connected_ = false;
  DibFormat format_;
  AVRational rate_{0, 1};
  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;  // owned by graph_
  AVFilterContext* sink_ = nullptr;
  bool second_ = false;
  OutputFormatPtr muxer_;
  CodecContextPtr encoder_;
  FramePtr picture_;
  FramePtr filtered_;
  PacketPtr packet_;
  int64_t frames_ = 0;   // delivered in this pass
  int64_t encoded_ = 0;  // through the encoder
};

}  // namespace platform
