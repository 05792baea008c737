// Files that the media services hold open for reading. Where the platform
// enforces share modes, a file opened for reading can't be opened again for
// writing or for sole use until it is closed; CreateFileA keeps that rule
// for the files held here, so that a frame's name can't overwrite the video
// that is being decoded.
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

class ReadingLease {
 public:
  // Holds the file that the path names now; holds nothing when it can't be read.
  explicit ReadingLease(const std::string& path);
  ReadingLease(const ReadingLease&) = delete;
  ReadingLease& operator=(const ReadingLease&) = delete;
  ~ReadingLease();

 private:
  bool held_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// True when the file that the path names is held by a lease.
bool IsHeldForReading(const std::string& path);

}  // namespace host
