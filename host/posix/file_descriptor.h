// An open file descriptor that closes when its owner goes: the one way the
// host holds a file it opens with open(2).
#pragma once

#include <sys/types.h>

#include <utility>

namespace host {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes over `fd` (-1 for none).
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    FileDescriptor old(std::exchange(fd_, other.Release()));
    return *this;
  }
  ~FileDescriptor() { Close(); }

  // open(2), again whenever a signal interrupts it; on failure the result
  // holds none and errno says why.
  static FileDescriptor Open(const char* path, int flags, mode_t mode = 0);

  bool Valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Hands the descriptor over; this one holds none from now on.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor, if any: 0, or the errno of a close that failed.
  // It is gone whatever close says, and EINTR is no failure.
  int Close();

 private:
  int fd_ = -1;
};

}  // namespace host
