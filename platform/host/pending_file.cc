#include "platform/host/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/host_error.h"
#include "platform/host/reading_lease.h"

namespace host {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where an open file can be linked from.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string TemporaryName(const std::string& folder, int n) {
  return folder + ".kadro-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".tmp";
}

// A temporary name that nothing has, in `folder`: the file is created
// there, or the open file `fd` linked there.
int OpenTemporary(const std::string& folder, std::string* name) {
  for (int n = 0;; ++n) {
    *name = TemporaryName(folder, n);
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno != EEXIST && errno != EINTR)) return fd;
  }
}

bool LinkTemporary(int fd, const std::string& folder, std::string* name) {
  for (int n = 0;; ++n) {
    *name = TemporaryName(folder, n);
    if (linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) {
      name->clear();
      return false;
    }
  }
}

// A file can't be created where its folder is missing.
HRESULT CreateError(int error) {
  return error == ENOENT ? HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) : HResultFromErrno(error);
}

// An unnamed file in `folder`, or -1 with errno EOPNOTSUPP where the file
// system makes none or there is no /proc to link one from.
int OpenUnnamed(const std::string& folder) {
  int fd;
  do {
    fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  // Kernels and file systems without O_TMPFILE answer in one of these ways.
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  if (fd >= 0 && access(ProcPath(fd).c_str(), F_OK) != 0) {
    close(fd);
    fd = -1;
    errno = EOPNOTSUPP;
  }
  return fd;
}

}  // namespace

HRESULT PendingFile::Create(const std::string& path, std::unique_ptr<PendingFile>* file) {
  return Open(path, true, file);
}

HRESULT PendingFile::CreateNamed(const std::string& path, std::unique_ptr<PendingFile>* file) {
  return Open(path, false, file);
}

HRESULT PendingFile::Open(const std::string& path, bool unnamed, std::unique_ptr<PendingFile>* file) {
  file->reset();
  std::string target = path;
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    if (IsHeldForReading(path)) return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    if (!S_ISREG(status.st_mode)) {
      int fd;
      do {
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) return HResultFromErrno(errno);
      file->reset(new PendingFile(path, fd, std::string(), true));
      return S_OK;
    }
    if (access(path.c_str(), W_OK) != 0) return HResultFromErrno(errno);
    // A link goes on naming the file it named: that file is replaced.
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
      }
    }
  }
  const std::string folder = FolderOf(target);
  std::string temporary;
  int fd = unnamed ? OpenUnnamed(folder) : -1;
  if (fd < 0 && unnamed && errno != EOPNOTSUPP) return CreateError(errno);
  if (fd < 0) fd = OpenTemporary(folder, &temporary);
  if (fd < 0) return CreateError(errno);
  file->reset(new PendingFile(target, fd, temporary, false));
  return S_OK;
}

PendingFile::~PendingFile() { Drop(); }

HRESULT PendingFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  // The descriptor is gone after close whatever it returns; EINTR is no failure.
  return close(fd) != 0 && errno != EINTR ? HResultFromErrno(errno) : S_OK;
}

HRESULT PendingFile::Publish() {
  if (fd_ < 0) return E_UNEXPECTED;
  if (inPlace_) return Close();
  // An unnamed file gets a temporary name first, so that one rename puts
  // it in place of what has the name.
  HRESULT hr = S_OK;
  if (temporary_.empty() && !LinkTemporary(fd_, FolderOf(path_), &temporary_)) hr = HResultFromErrno(errno);
  const HRESULT closed = Close();
  if (SUCCEEDED(hr)) hr = closed;
  if (SUCCEEDED(hr) && rename(temporary_.c_str(), path_.c_str()) != 0) hr = HResultFromErrno(errno);
  if (FAILED(hr) && !temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  return hr;
}

void PendingFile::Drop() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace host
