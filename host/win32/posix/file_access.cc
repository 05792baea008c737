#include "host/posix/file_access.h"

#include <fcntl.h>

#include "host/win32/api/files.h"
#include "host/win32/api/process.h"

namespace host {

FileDescriptor OpenForReading(const std::string& path) { return FileDescriptor::Open(path.c_str(), O_RDONLY); }

ssize_t ReadAt(int fd, void* bytes, size_t size, int64_t offset) {
  return static_cast<ssize_t>(win32::ReadAt(fd, bytes, size, offset));
}

ssize_t WriteAt(int fd, const void* bytes, size_t size, int64_t offset) {
  return static_cast<ssize_t>(win32::WriteAt(fd, bytes, size, offset));
}

// Committed and not touched, as the allocator's memory counts against the
// commit limit.
bool MemoryAvailable(size_t bytes) { return win32::CanCommitMemory(bytes); }

}  // namespace host
