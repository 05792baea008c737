// The one loop that writes a buffer out whole to a descriptor, for the
// host's files and the platform's writers alike.
#pragma once

#include <cstddef>

namespace host {

// Bytes go out in pieces of this size: a write of megabytes takes the
// kernel up to twice as long to copy (measured on Linux 6.18 with ext4, for
// AVI frames and for 1080p BMP files alike), while pieces from 512 KiB up
// cost no more than one write.
constexpr size_t kWritePiece = 1024 * 1024;

// Writes all `size` bytes to `fd`, again after a signal interrupts a write:
// 0, or the errno of the write that failed, ENOSPC for one that wrote
// nothing (as a full device may answer). `*written`, when given, says how
// many bytes went out.
int WriteAll(int fd, const void* bytes, size_t size, size_t* written = nullptr);

}  // namespace host
