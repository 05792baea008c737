// A fuzz input as a file that the services open by name: an anonymous file
// in memory, named through /proc/self/fd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kadro_fuzz {

class MemoryFile {
 public:
  // Holds `size` bytes; Path() is empty when the file could not be made.
  MemoryFile(const uint8_t* data, size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace kadro_fuzz
