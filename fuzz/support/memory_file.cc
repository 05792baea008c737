/*
 * Writes the input to a memfd in as many rounds as it takes and sets the path last, so a failed
 * write leaves it empty.
 */
#include "fuzz/support/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

namespace kadro_fuzz {

MemoryFile::MemoryFile(const uint8_t* data, size_t size) {
  fd_ = memfd_create("kadro-fuzz", MFD_CLOEXEC);
  if (fd_ < 0) return;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd_, data + done, size - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace kadro_fuzz
