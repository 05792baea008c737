// Descriptors on Windows: the C runtime's, opened by UTF-8 name, in binary.
#include "host/posix/file_descriptor.h"

#include <io.h>

#include <cerrno>

#include "host/win32/api/files.h"

namespace host {

FileDescriptor FileDescriptor::Open(const char* path, int flags, mode_t mode) {
  return FileDescriptor(win32::OpenDescriptor(path, flags, mode));
}

int FileDescriptor::Close() {
  const int fd = Release();
  if (fd < 0 || _close(fd) == 0) return 0;
  return errno;
}

}  // namespace host
