/*
 * Opens files, trying again after a signal, and closes them.
 */
#include "host/posix/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

FileDescriptor FileDescriptor::Open(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

int FileDescriptor::Close() {
  // The descriptor is given up before close, so a second Close finds -1 and returns 0.
  const int fd = Release();
  if (fd < 0 || close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace host
