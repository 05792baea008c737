// The platform's reads of the files it is given, and its writes at a
// place: the calls that differ between systems, behind one name each.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/posix/file_descriptor.h"

namespace host {

// Opens a file for reading alone, kept from child processes; on failure
// the result holds none and errno says why.
FileDescriptor OpenForReading(const std::string& path);

// pread(2) and pwrite(2): at `offset`, leaving the file's position as it
// was; -1 with errno when they fail.
ssize_t ReadAt(int fd, void* bytes, size_t size, int64_t offset);
ssize_t WriteAt(int fd, const void* bytes, size_t size, int64_t offset);

// True when `bytes` more of memory can be had now; none is kept.
bool MemoryAvailable(size_t bytes);

}  // namespace host
