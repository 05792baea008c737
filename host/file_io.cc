/*
 * Win32 file calls carried out on POSIX descriptors. The handle is the descriptor number itself,
 * so no table stands between them and the caller must close each handle it opens. Names given to
 * the Win32 calls go through host::NarrowToPath before any system call sees them, and a failed
 * call leaves its code with SetLastError. CreateFileA and MoveFileExA ask host::IsHeldForReading
 * first, so that a file being read is neither emptied nor replaced.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/file_io.h"
#include "host/host_error.h"
#include "host/posix/file_descriptor.h"
#include "host/posix/reading_lease.h"
#include "host/posix/write_all.h"
#include "host/text.h"
#include "host/transacted_file.h"

namespace {

// A file handle is its descriptor; INVALID_HANDLE_VALUE is -1 as it is.
HANDLE FromDescriptor(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }
// The cast cuts the value to an int, so callers check IsFileHandle first.
int ToDescriptor(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

// A range check only: -1 is refused, but a descriptor already closed passes and fails later in the
// system call.
bool IsFileHandle(HANDLE handle) {
  const intptr_t value = reinterpret_cast<intptr_t>(handle);
  return value >= 0 && value <= INT32_MAX;
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void*, DWORD dwCreationDisposition,
                   DWORD, HANDLE) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  const bool reads = (dwDesiredAccess & GENERIC_READ) != 0;
  const bool writes = (dwDesiredAccess & GENERIC_WRITE) != 0;
  // With neither access bit set the file is opened for reading.
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  const std::string path = host::NarrowToPath(lpFileName);
  // Must come before the open, because O_TRUNC empties the file as it opens. Reading with share
  // mode 0 is refused as well; reading with FILE_SHARE_READ goes on.
  if ((writes || (dwShareMode & FILE_SHARE_READ) == 0) && host::IsHeldForReading(path)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  host::FileDescriptor file = host::FileDescriptor::Open(path.c_str(), flags, 0666);
  if (!file.Valid()) {
    // With O_CREAT a missing file would have been made, so ENOENT points to the path leading to
    // it. Without O_CREAT the errno is translated as it is.
    if (errno == ENOENT && (flags & O_CREAT) != 0) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      host::SetLastErrorFromErrno(errno);
    }
    return INVALID_HANDLE_VALUE;
  }
  return FromDescriptor(file.Release());
}

// The count is cleared before the checks, so a refused call reports 0. A null buffer is accepted
// only with a length of 0.
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten, void*) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  if (!IsFileHandle(hFile) || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t done = 0;
  const int error = host::WriteAll(ToDescriptor(hFile), lpBuffer, nNumberOfBytesToWrite, &done);
  // Stored before the error is looked at: after a failure the caller still gets the count that
  // WriteAll reported.
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = static_cast<DWORD>(done);
  if (error != 0) {
    host::SetLastErrorFromErrno(error);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  if (!IsFileHandle(hFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const int fd = ToDescriptor(hFile);
  struct stat status;
  if (fstat(fd, &status) != 0 || (S_ISDIR(status.st_mode) ? syncfs(fd) : fsync(fd)) != 0) {
    host::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  // Transaction handles are closed through this call too, so they are tried before the value is
  // taken for a descriptor.
  if (host::CloseTransactionHandle(hObject)) return TRUE;
  if (!IsFileHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The result of the close matters: some file systems report a failed write only here.
  const int error = host::FileDescriptor(ToDescriptor(hObject)).Close();
  if (error != 0) {
    host::SetLastErrorFromErrno(error);
    return FALSE;
  }
  return TRUE;
}

// Removes the name alone: handles already open on the file keep working, and a symbolic link goes
// without its target.
BOOL DeleteFileA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (unlink(host::NarrowToPath(lpFileName).c_str()) != 0) {
    host::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string path = host::NarrowToPath(lpFileName);
  struct stat status;
  // stat follows symbolic links, so a link whose target is gone counts as missing.
  if (stat(path.c_str(), &status) != 0) {
    host::SetLastErrorFromErrno(errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (!S_ISREG(status.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  // access() asks for the real user, so for root a file of mode 0444 is still
  // FILE_ATTRIBUTE_NORMAL.
  return access(path.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr || dwFlags != MOVEFILE_REPLACE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string from = host::NarrowToPath(lpExistingFileName);
  const std::string to = host::NarrowToPath(lpNewFileName);
  if (host::IsHeldForReading(to)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // rename() would put the file in place of a device node as well.
  struct stat taken;
  // lstat, since rename replaces a link itself and not its target. When nothing has the new name
  // lstat fails and the rename goes ahead.
  if (lstat(to.c_str(), &taken) == 0 && !S_ISREG(taken.st_mode) && !S_ISLNK(taken.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (rename(from.c_str(), to.c_str()) != 0) {
    host::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

namespace host {

// The duplicate shares its file offset with `fd`, yet each of the two must be closed on its own.
HANDLE HandleOfDescriptor(int fd) {
  const int handle = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return handle < 0 ? INVALID_HANDLE_VALUE : FromDescriptor(handle);
}

// Links are followed; a missing name gives false, and a socket gives true.
bool NamesDeviceOrPipe(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace host
