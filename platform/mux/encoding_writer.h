// The multiplexers of encoded videos, over libavcodec and libavformat: the
// group's DIB frames encoded with the container's codec (H.264 in MP4 and
// QuickTime, FFV1 in Matroska, VP9 in WebM) at the group's rate as an
// exact fraction. Like the AVI, the file is opened at once and appears
// under its name when it is finished; one that is not leaves nothing.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/error_info.h"
#include "host/interface_holder.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "platform/graph/renderer.h"
#include "platform/mux/output_file.h"

namespace platform {

struct VideoEncoding;

class EncodingWriter final : public Renderer {
 public:
  // The encoding of a multiplexer's type; null for a type this host has
  // no multiplexer of.
  static const VideoEncoding* EncodingOf(const GUID& type);
  // Opens the file for writing; the host's error when the name can't be
  // written (see OutputFile).
  static HRESULT Create(const std::string& path, const VideoEncoding& encoding,
                        std::shared_ptr<EncodingWriter>* writer);
  ~EncodingWriter() override;

  HRESULT Connect(const DibFormat& format, double fps) override;
  // Opens the encoder and writes the header: an encoder that refuses the
  // size says so in the reason.
  HRESULT Begin() override;
  HRESULT Deliver(const uint8_t* frame, REFERENCE_TIME time) override;
  // Drains the encoder, writes the index and puts the file in place.
  HRESULT End(REFERENCE_TIME end) override;
  void Abort() override;

 private:
  EncodingWriter(const VideoEncoding& encoding, std::unique_ptr<OutputFile> file)
      : encoding_(encoding), file_(std::move(file)) {}

  HRESULT OpenEncoder();
  HRESULT OpenScaler();
  // Encodes `picture` (null to drain) and writes what comes out.
  HRESULT Encode(const AVFrame* picture);
  HRESULT Failure(int error, const std::string& logged) const;
  // A failure of the encoder itself, naming it, with what it logged.
  HRESULT EncoderFailure(int error, const std::string& logged) const;
  // The encoder's thread: it takes the queued pictures in turn, so that
  // the next image loads and converts while one encodes.
  void EncodeQueued();
  // Hands a converted picture (null: the end) to the encoder's thread, once
  // it has room; the failure that stopped that thread, if one did.
  HRESULT Queue(FramePtr picture);
  // A picture to convert into: one the encoder is done with, or a new one.
  HRESULT SparePicture(FramePtr* picture);
  // Waits for the encoder's thread to end; its failure, with its reason
  // as this thread's error information.
  HRESULT JoinEncoder();
  void Free();

  const VideoEncoding& encoding_;
  std::unique_ptr<OutputFile> file_;
  bool connected_ = false;
  DibFormat format_;
  AVRational rate_{0, 1};
  // The encoded size: the DIB's, made even where the codec's chroma needs
  // it by repeating the last column and row.
  int width_ = 0;
  int height_ = 0;
  OutputFormatPtr muxer_;
  CodecContextPtr encoder_;
  ScalerPtr scaler_;
  PacketPtr packet_;
  std::vector<uint8_t> padded_;
  int64_t frames_ = 0;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<FramePtr> queued_;  // a null picture ends the encoding
  std::vector<FramePtr> spare_;
  bool encoderDone_ = false;
  bool aborting_ = false;
  HRESULT encoderResult_ = S_OK;
  InterfaceHolder<IErrorInfo> encoderReason_;
  std::thread encoder_thread_;
};

}  // namespace platform
