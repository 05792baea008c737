// Descriptors on Windows: the C runtime's, opened by UTF-8 name, in binary.
#include "host/posix/file_descriptor.h"

#include <io.h>

#include <cerrno>

#include "host/win32/api/files.h"

namespace host {

FileDescriptor FileDescriptor::Open(const char* path, int flags, mode_t mode) {
  const int fd = win32::OpenDescriptor(path, flags, mode);
  // The C runtime opens no folder, and says EACCES.
  uint32_t attributes = 0;
  if (fd < 0 && errno == EACCES && win32::AttributesOf(path, &attributes) && (attributes & 0x10) != 0) errno = EISDIR;
  return FileDescriptor(fd);
}

int FileDescriptor::Close() {
  const int fd = Release();
  if (fd < 0 || _close(fd) == 0) return 0;
  return errno;
}

}  // namespace host
