// A file that appears under its name only once it is complete. Until then
// it has no name at all (O_TMPFILE), or, where the file system can't make
// such files, a temporary one in the same folder; so whatever ends the
// run, even kill -9, nothing under the final name is ever cut short, and
// what had the name keeps it until the new file takes its place. A name
// that exists as something other than a plain file (a pipe, a socket, a
// device) is refused, but for the null device, which is written in place.
#pragma once

#include <memory>
#include <string>

#include "host/posix/file_descriptor.h"

namespace host {

class PendingFile {
 public:
  // Opens the file for writing, and for reading back what was written (a
  // muxer that moves its index to the front does): 0, or the errno that says why not, as
  // opening the name itself would fail (ENOENT without its folder, EISDIR
  // for a folder, EACCES for a file that can't be written, ENAMETOOLONG
  // for a name longer than its file system takes), ETXTBSY for a file
  // that the media services are reading, ESPIPE for a name that is not a
  // plain file, and ELOOP for a link in a shared folder (sticky and
  // writable by all) that neither the user nor the folder's owner made.
  // A file that is replaced keeps its permission bits.
  static int Create(const std::string& path, std::unique_ptr<PendingFile>* file);
  // The same with a temporary name, as on a file system without unnamed
  // files.
  static int CreateNamed(const std::string& path, std::unique_ptr<PendingFile>* file);
  // Drops the file unless it was published.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The name it takes, and the descriptor to write to, which a file that is
  // not written in place can be read through too (-1 once published or
  // dropped).
  const std::string& Path() const { return path_; }
  int Descriptor() const { return fd_.get(); }
  // Closes the file and puts it under its name, in place of what had it,
  // after flushing it to the disk when `toDisk`: 0, or the errno of the
  // step that failed.
  int Publish(bool toDisk = false);
  // Closes the file and removes what was written.
  void Drop();

 private:
  PendingFile(std::string path, FileDescriptor fd, std::string temporary, bool inPlace)
      : path_(std::move(path)), fd_(std::move(fd)), temporary_(std::move(temporary)), inPlace_(inPlace) {}

  static int Open(const std::string& path, bool unnamed, std::unique_ptr<PendingFile>* file);

  const std::string path_;
  FileDescriptor fd_;
  // The temporary name; empty for an unnamed file or one written in place.
  std::string temporary_;
  const bool inPlace_;
};

}  // namespace host
