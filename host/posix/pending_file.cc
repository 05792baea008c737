#include "host/posix/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/posix/reading_lease.h"
#include "host/posix/temporary_names.h"

namespace host {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name given up: no longer removed at a second signal.
void ForgetTemporary(std::string* name) {
  const int error = errno;
  UnregisterTemporary(*name);
  name->clear();
  errno = error;
}

// Where an open file can be linked from.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A temporary name that nothing has, in `folder`, registered for removal
// at a second signal: the file is created there and held (a sweep that
// took it first has unlinked it by the time the hold is had), or the open
// file `fd` linked there.
FileDescriptor OpenTemporary(const std::string& folder, std::string* name) {
  for (;;) {
    *name = NewTemporaryName(folder);
    RegisterTemporary(*name);
    FileDescriptor fd = FileDescriptor::Open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (!fd.Valid() && errno != EEXIST) {
      ForgetTemporary(name);
      return fd;
    }
    if (fd.Valid()) {
      HoldTemporary(fd.get());
      struct stat status;
      if (fstat(fd.get(), &status) != 0 || status.st_nlink > 0) return fd;
      fd.Close();
    }
    ForgetTemporary(name);
  }
}

bool LinkTemporary(int fd, const std::string& folder, std::string* name) {
  for (;;) {
    *name = NewTemporaryName(folder);
    RegisterTemporary(*name);
    if (linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    const int error = errno;
    ForgetTemporary(name);
    errno = error;
    if (error != EEXIST) return false;
  }
}

// An unnamed file in `folder`, or none with errno EOPNOTSUPP where the
// file system makes none or there is no /proc to link one from.
FileDescriptor OpenUnnamed(const std::string& folder) {
  FileDescriptor fd = FileDescriptor::Open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // Kernels and file systems without O_TMPFILE answer in one of these ways.
  if (!fd.Valid() && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  if (fd.Valid() && access(ProcPath(fd.get()).c_str(), F_OK) != 0) {
    fd.Close();
    errno = EOPNOTSUPP;
  }
  // Held before it is ever linked, so no sweep takes its temporary name.
  if (fd.Valid()) HoldTemporary(fd.get());
  return fd;
}

// The rule of the kernel's protected_symlinks, whatever it is set to: in
// a folder that anybody may write to but only owners remove from (as
// /tmp), a link is followed only when it is the user's own or the
// folder's owner's; anyone else's could point the output at a file of the
// user's that they can't write themselves.
bool MayFollow(const struct stat& link, const std::string& folder) {
  struct stat shared;
  if (stat(folder.empty() ? "." : folder.c_str(), &shared) != 0) return true;
  const bool isShared = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
  return !isShared || link.st_uid == geteuid() || link.st_uid == shared.st_uid;
}

bool IsNullDevice(const struct stat& status) {
  struct stat null;
  return S_ISCHR(status.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         status.st_rdev == null.st_rdev;
}

}  // namespace

int PendingFile::Create(const std::string& path, std::unique_ptr<PendingFile>* file) { return Open(path, true, file); }

int PendingFile::CreateNamed(const std::string& path, std::unique_ptr<PendingFile>* file) {
  return Open(path, false, file);
}

int PendingFile::Open(const std::string& path, bool unnamed, std::unique_ptr<PendingFile>* file) {
  file->reset();
  struct stat link;
  const bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  if (isLink && !MayFollow(link, FolderOf(path))) return ELOOP;
  std::string target = path;
  struct stat status;
  const bool exists = stat(path.c_str(), &status) == 0;
  if (exists) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (IsHeldForReading(path)) return ETXTBSY;
    if (!S_ISREG(status.st_mode)) {
      // A pipe, socket or device can't hold a file: what is read from it is
      // not what was written, and a container's headers are written last.
      // Only the null device, where nothing is kept, is written as asked.
      if (!IsNullDevice(status)) return ESPIPE;
      FileDescriptor fd = FileDescriptor::Open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (!fd.Valid()) return errno;
      file->reset(new PendingFile(path, std::move(fd), std::string(), true));
      return 0;
    }
    if (access(path.c_str(), W_OK) != 0) return errno;
    // A link goes on naming the file it named: that file is replaced.
    if (isLink) {
      if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
      }
    }
  }
  const std::string folder = FolderOf(target);
  // The name is checked now, not when the complete file would take it.
  const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (longest > 0 && target.size() - folder.size() > static_cast<size_t>(longest)) return ENAMETOOLONG;
  RemoveStaleTemporaries(folder);
  std::string temporary;
  FileDescriptor fd = unnamed ? OpenUnnamed(folder) : FileDescriptor();
  if (!fd.Valid() && unnamed && errno != EOPNOTSUPP) return errno;
  if (!fd.Valid()) fd = OpenTemporary(folder, &temporary);
  if (!fd.Valid()) return errno;
  // A file that is replaced keeps who may read and write it.
  if (exists && fchmod(fd.get(), status.st_mode & 0777) != 0) {
    const int error = errno;
    PendingFile dropped(target, std::move(fd), temporary, false);
    return error;
  }
  file->reset(new PendingFile(target, std::move(fd), temporary, false));
  return 0;
}

PendingFile::~PendingFile() { Drop(); }

int PendingFile::Publish(bool toDisk) {
  if (!fd_.Valid()) return EBADF;
  if (inPlace_) return fd_.Close();
  // The temporary stays held until it has been renamed: a duplicate keeps
  // the hold while the file's own descriptor is closed, which is where
  // some file systems report their write errors.
  const FileDescriptor hold(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  int error = hold.Valid() ? 0 : errno;
  if (error == 0 && toDisk && fsync(fd_.get()) != 0) error = errno;
  // An unnamed file gets a temporary name first, so that one rename puts
  // it in place of what has the name.
  if (error == 0 && temporary_.empty() && !LinkTemporary(fd_.get(), FolderOf(path_), &temporary_)) error = errno;
  const int closed = fd_.Close();
  if (error == 0) error = closed;
  if (error == 0 && rename(temporary_.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0 && !temporary_.empty()) unlink(temporary_.c_str());
  if (!temporary_.empty()) ForgetTemporary(&temporary_);
  return error;
}

void PendingFile::Drop() {
  if (!fd_.Valid()) return;
  fd_.Close();
  if (!temporary_.empty()) unlink(temporary_.c_str());
  if (!temporary_.empty()) ForgetTemporary(&temporary_);
}

}  // namespace host
