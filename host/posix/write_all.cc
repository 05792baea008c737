/*
 * Calls write() in a loop that advances by what each call took, so a short write just leads to
 * another turn.
 */
#include "host/posix/write_all.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {

int WriteAll(int fd, const void* bytes, size_t size, size_t* written) {
  const auto* from = static_cast<const unsigned char*>(bytes);
  size_t done = 0;
  int error = 0;
  while (done < size) {
    const ssize_t n = write(fd, from + done, std::min(kWritePiece, size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Set on failure too: the bytes that went out before the error.
  if (written != nullptr) *written = done;
  return error;
}

}  // namespace host
