#include "host/posix/file_access.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace host {

FileDescriptor OpenForReading(const std::string& path) {
  return FileDescriptor::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

ssize_t ReadAt(int fd, void* bytes, size_t size, int64_t offset) {
  return pread(fd, bytes, size, static_cast<off_t>(offset));
}

ssize_t WriteAt(int fd, const void* bytes, size_t size, int64_t offset) {
  return pwrite(fd, bytes, size, static_cast<off_t>(offset));
}

bool MemoryAvailable(size_t bytes) {
  // Mapped and not touched: it costs neither time nor resident memory, and
  // counts against the same limits as the allocator's own mappings.
  void* const spare = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (spare == MAP_FAILED) return false;
  munmap(spare, bytes);
  return true;
}

}  // namespace host
