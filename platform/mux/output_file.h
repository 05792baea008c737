// The file that a multiplexer writes, as libavformat sees it: a pending
// file (it takes its name once complete) behind an I/O context that
// writes, seeks, and opens the file again for reading, as a muxer that
// moves its index to the front after the media data does. A failed write
// is kept as the file's error, which names the file in its reason.
#pragma once

#include <memory>
#include <string>

#include "host/posix/pending_file.h"
#include "media/media_types.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class OutputFile {
 public:
  // Opens `path` for writing; the host's error when it can't be (see
  // PendingFile), and a description that says so for one of the images
  // being read and for a pipe, a socket or a device.
  static HRESULT Create(const std::string& path, std::unique_ptr<OutputFile>* file);

  const std::string& Path() const { return file_->Path(); }
  // The descriptor written to, for what is mended in place once the muxer
  // is done (-1 once published or dropped).
  int Descriptor() const { return file_->Descriptor(); }

  // Gives `muxer` an I/O context on the file, buffered in pieces of
  // `bufferSize` bytes, or written straight from the caller's memory when
  // `direct`; its reopening for reading goes through this file too.
  HRESULT Attach(AVFormatContext* muxer, int bufferSize, bool direct);
  // Frees the I/O context; the muxer that used it must be gone first.
  void Detach();

  // The failure behind a libavformat error: the file's own write error
  // first, its reason naming the file.
  HRESULT Failure(int error) const;
  bool WriteFailed() const { return writeError_ != 0; }

  // Puts the file under its name; the host's error when that fails.
  HRESULT Publish();
  void Drop();

 private:
  explicit OutputFile(std::unique_ptr<host::PendingFile> file) : file_(std::move(file)) {}

  static int WriteOut(void* opaque, AvioBytes* bytes, int size);
  static int64_t SeekOut(void* opaque, int64_t offset, int whence);
  static int OpenAgain(AVFormatContext* muxer, AVIOContext** io, const char* url, int flags, AVDictionary** options);
  static int CloseAgain(AVFormatContext* muxer, AVIOContext* io);

  std::unique_ptr<host::PendingFile> file_;
  int writeError_ = 0;  // errno of the first failed write
  IoContextPtr io_;
};

}  // namespace platform
