/*
 * Puts a pending file behind the callbacks that libavformat calls. Attach hooks a muxer to
 * WriteOut and SeekOut, which work at the descriptor's position, and to OpenAgain and CloseAgain,
 * which lend it a read-only view through a Reading. The first failed write stays in writeError_,
 * where Failure finds it whatever code the muxer returns. Publish or Drop then settles what
 * becomes of the file.
 */
#include "platform/mux/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/error_info.h"
#include "host/folder_of.h"
#include "host/host_error.h"
#include "host/posix/file_access.h"
#include "host/posix/write_all.h"
#include "platform/ffmpeg/av_error.h"

namespace platform {
namespace {

constexpr int kReadBufferSize = 256 * 1024;

// A failure comes back as a negative AVERROR code, which the seek callbacks can return as it is.
int64_t FileSize(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 ? static_cast<int64_t>(status.st_size) : AVERROR(errno);
}

// The file read again, at a position of its own: the writing goes on at
// the descriptor's.
struct Reading {
  // Borrowed from the OutputFile: CloseAgain deletes the Reading but leaves the descriptor open.
  int fd;
  int64_t at = 0;

  static int Read(void* opaque, uint8_t* bytes, int size) {
    auto* self = static_cast<Reading*>(opaque);
    for (;;) {
      const ssize_t n = host::ReadAt(self->fd, bytes, static_cast<size_t>(size), self->at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return AVERROR(errno);
      // libavformat wants the end of the file as a code of its own, not as a read of 0 bytes.
      if (n == 0) return AVERROR_EOF;
      self->at += n;
      return static_cast<int>(n);
    }
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Reading*>(opaque);
    const int64_t size = FileSize(self->fd);
    // AVSEEK_FORCE is a flag that may be added to any whence, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return size;
      case SEEK_SET: self->at = offset; break;
      case SEEK_CUR: self->at += offset; break;
      case SEEK_END:
        if (size < 0) return size;
        self->at = size + offset;
        break;
      default: return AVERROR(EINVAL);
    }
    return self->at;
  }
};

}  // namespace

HRESULT OutputFile::Create(const std::string& path, std::unique_ptr<OutputFile>* file) {
  std::unique_ptr<host::PendingFile> pending;
  const int error = host::PendingFile::Create(path, &pending);
  if (error == 0) {
    file->reset(new OutputFile(std::move(pending)));
    return S_OK;
  }
  const HRESULT hr = host::HResultFromCreateErrno(error);
  if (error == ETXTBSY) return host::FailWithDescription(hr, path + ": the output is one of the images being read");
  if (error == ESPIPE) {
    return host::FailWithDescription(hr, path + ": the output is a pipe, a socket or a device, not a file");
  }
  if (error == ELOOP || error == ENAMETOOLONG) return host::FailWithDescription(hr, host::NameRefusal(path, error));
  if (error == ENOENT)
    return host::FailWithDescription(hr, path + ": the folder " + FolderOf(path) + " does not exist");
  return hr;
}

HRESULT OutputFile::Attach(AVFormatContext* muxer, int bufferSize, bool direct) {
  if (file_->Descriptor() < 0 || io_) return VFW_E_WRONG_STATE;
  auto* buffer = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(bufferSize)));
  if (buffer != nullptr) io_.reset(avio_alloc_context(buffer, bufferSize, 1, this, nullptr, WriteOut, SeekOut));
  // The context takes over the buffer only when its allocation succeeds; until then the buffer is
  // freed here, and av_free accepts null.
  if (io_ == nullptr) {
    av_free(buffer);
    return E_OUTOFMEMORY;
  }
  io_->direct = direct ? 1 : 0;
  muxer->pb = io_.get();
  // Tells libavformat that the context is the caller's, so that it doesn't close it with the
  // muxer.
  muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
  muxer->opaque = this;
  muxer->io_open = OpenAgain;
  muxer->io_close2 = CloseAgain;
  return S_OK;
}

void OutputFile::Detach() { io_.reset(); }

HRESULT OutputFile::Failure(int error) const {
  if (writeError_ == 0) return HResultFromAVError(error);
  return host::FailWithDescription(host::HResultFromErrno(writeError_), Path() + ": " + std::strerror(writeError_));
}

HRESULT OutputFile::Publish() {
  // On the disk before it has its name: a power cut leaves the file before
  // or the whole new one, never a named one with nothing in it.
  const int published = file_->Publish(true);
  return published == 0 ? S_OK : host::HResultFromErrno(published);
}

void OutputFile::Drop() {
  io_.reset();
  file_->Drop();
}

int OutputFile::WriteOut(void* opaque, AvioBytes* bytes, int size) {
  auto* self = static_cast<OutputFile*>(opaque);
  const int error = host::WriteAll(self->file_->Descriptor(), bytes, static_cast<size_t>(size));
  if (error == 0) return size;
  // Keeps the first error, as later ones may only follow from it.
  if (self->writeError_ == 0) self->writeError_ = error;
  return AVERROR(error);
}

int64_t OutputFile::SeekOut(void* opaque, int64_t offset, int whence) {
  const auto* self = static_cast<const OutputFile*>(opaque);
  // A question about the size, not a move: the write position stays where it is.
  if (whence == AVSEEK_SIZE) return FileSize(self->file_->Descriptor());
  const off_t at = lseek(self->file_->Descriptor(), static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// The muxer asks for its own file by the name it was given (none here):
// only reading it back is answered.
int OutputFile::OpenAgain(AVFormatContext* muxer, AVIOContext** io, const char*, int flags, AVDictionary**) {
  *io = nullptr;
  const auto* self = static_cast<const OutputFile*>(muxer->opaque);
  // Refuses every opening for writing, and any once the descriptor is gone.
  if ((flags & AVIO_FLAG_WRITE) != 0 || self->file_->Descriptor() < 0) return AVERROR(ENOSYS);
  auto reading = std::make_unique<Reading>(Reading{self->file_->Descriptor()});
  auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
  AVIOContext* context = buffer == nullptr ? nullptr
                                           : avio_alloc_context(buffer, kReadBufferSize, 0, reading.get(),
                                                                Reading::Read, nullptr, Reading::Seek);
  if (context == nullptr) {
    av_free(buffer);
    return AVERROR(ENOMEM);
  }
  // From here the Reading belongs to the context, as its opaque pointer, until CloseAgain deletes
  // it.
  reading.release();
  *io = context;
  return 0;
}

int OutputFile::CloseAgain(AVFormatContext*, AVIOContext* io) {
  // The Reading goes first, while `io` can still be read; `owned` frees the context on return.
  delete static_cast<Reading*>(io->opaque);
  IoContextPtr owned(io);
  return 0;
}

}  // namespace platform
