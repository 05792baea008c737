// Pending files on Windows: written under a temporary name in the file's
// own folder, then put in place of what had the name with MoveFileExW
// (MOVEFILE_REPLACE_EXISTING), in one step. A run that ends by a console
// event removes its temporary files; one that is killed leaves them to the
// next run in that folder, which removes those of processes that are gone.
#include "host/posix/pending_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "host/posix/reading_lease.h"
#include "host/posix/temporary_names.h"
#include "host/win32/api/files.h"

namespace host {
namespace {

constexpr uint32_t kDirectory = 0x10;  // FILE_ATTRIBUTE_DIRECTORY
constexpr uint32_t kReadOnly = 0x1;    // FILE_ATTRIBUTE_READONLY

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

FileDescriptor OpenTemporary(const std::string& folder, std::string* name) {
  for (;;) {
    *name = NewTemporaryName(folder);
    RegisterTemporary(*name);
    FileDescriptor fd = FileDescriptor::Open(name->c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    const int error = errno;
    if (fd.Valid()) return fd;
    UnregisterTemporary(*name);
    name->clear();
    errno = error;
    if (error != EEXIST) return fd;
  }
}

}  // namespace

int PendingFile::Create(const std::string& path, std::unique_ptr<PendingFile>* file) { return Open(path, false, file); }

int PendingFile::CreateNamed(const std::string& path, std::unique_ptr<PendingFile>* file) {
  return Open(path, false, file);
}

// Windows has no unnamed files: every pending file has a temporary name.
int PendingFile::Open(const std::string& path, bool, std::unique_ptr<PendingFile>* file) {
  file->reset();
  if (win32::NamesNullDevice(path)) {
    FileDescriptor fd = FileDescriptor::Open(path.c_str(), O_WRONLY);
    if (!fd.Valid()) return errno;
    file->reset(new PendingFile(path, std::move(fd), std::string(), true));
    return 0;
  }
  uint32_t attributes = 0;
  if (win32::AttributesOf(path, &attributes)) {
    if ((attributes & kDirectory) != 0) return EISDIR;
    if (IsHeldForReading(path)) return ETXTBSY;
    if ((attributes & kReadOnly) != 0) return EACCES;
  }
  const std::string folder = FolderOf(path);
  RemoveStaleTemporaries(folder);
  std::string temporary;
  FileDescriptor fd = OpenTemporary(folder, &temporary);
  if (!fd.Valid()) return errno;
  file->reset(new PendingFile(path, std::move(fd), temporary, false));
  return 0;
}

PendingFile::~PendingFile() { Drop(); }

int PendingFile::Publish(bool toDisk) {
  if (!fd_.Valid()) return EBADF;
  if (inPlace_) return fd_.Close();
  int error = toDisk && _commit(fd_.get()) != 0 ? errno : 0;
  const int closed = fd_.Close();
  if (error == 0) error = closed;
  if (error == 0 && !win32::MoveReplacing(temporary_, path_)) error = win32::ErrnoOf(win32::LastError());
  if (error != 0) win32::RemoveFile(temporary_);
  UnregisterTemporary(temporary_);
  temporary_.clear();
  return error;
}

void PendingFile::Drop() {
  if (!fd_.Valid()) return;
  fd_.Close();
  if (temporary_.empty()) return;
  win32::RemoveFile(temporary_);
  UnregisterTemporary(temporary_);
  temporary_.clear();
}

}  // namespace host
