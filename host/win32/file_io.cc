// The Win32 file calls on Windows: the system's own, by UTF-8 names, with
// the host's rule that a file the media services are reading can't be
// written.
#include "host/file_io.h"

#include <cerrno>
#include <string>

#include "host/host_error.h"
#include "host/posix/reading_lease.h"
#include "host/transacted_file.h"
#include "host/win32/api/files.h"

namespace {

// The system's error, as the host's calls give it.
void KeepSystemError() { SetLastError(win32::LastError()); }

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void*, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool writes = (dwDesiredAccess & GENERIC_WRITE) != 0;
  if ((writes || (dwShareMode & FILE_SHARE_READ) == 0) && host::IsHeldForReading(lpFileName)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // A folder opens only with the system's backup flag, as the platform's
  // callers pass it.
  const uint32_t flags =
      (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0 ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
  HANDLE file = win32::OpenByName(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition, flags);
  if (file == INVALID_HANDLE_VALUE) KeepSystemError();
  return file;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten, void*) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  if (hFile == nullptr || hFile == INVALID_HANDLE_VALUE || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint32_t done = 0;
  const bool ok = win32::WriteWhole(hFile, lpBuffer, nNumberOfBytesToWrite, &done);
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  if (!ok) {
    KeepSystemError();
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  if (hFile == nullptr || hFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The system flushes a file's data, not a folder's files: a folder's
  // frame files are each closed and in place already, and the system has
  // no call that writes them out together as Linux's syncfs does.
  if (win32::IsFolderHandle(hFile)) return TRUE;
  if (!win32::FlushObject(hFile)) {
    KeepSystemError();
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  uint32_t attributes = 0;
  if (!win32::AttributesOf(lpFileName, &attributes)) {
    KeepSystemError();
    return INVALID_FILE_ATTRIBUTES;
  }
  // The attributes the program tells apart, one at a time as on Linux.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FILE_ATTRIBUTE_DIRECTORY;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FILE_ATTRIBUTE_DEVICE;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CloseHandle(HANDLE hObject) {
  if (host::CloseTransactionHandle(hObject)) return TRUE;
  if (hObject == nullptr || hObject == INVALID_HANDLE_VALUE || !win32::CloseObject(hObject)) {
    SetLastError(hObject == nullptr || hObject == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : win32::LastError());
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!win32::RemoveFile(lpFileName)) {
    KeepSystemError();
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr || dwFlags != MOVEFILE_REPLACE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (host::IsHeldForReading(lpNewFileName)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // The system would put the file in place of a device's name as well.
  if (win32::NamesNullDevice(lpNewFileName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!win32::MoveReplacing(lpExistingFileName, lpNewFileName)) {
    KeepSystemError();
    return FALSE;
  }
  return TRUE;
}

namespace host {

HANDLE HandleOfDescriptor(int fd) {
  void* handle = win32::HandleOfDescriptor(fd);
  if (handle != nullptr) return handle;
  errno = win32::ErrnoOf(win32::LastError());
  return INVALID_HANDLE_VALUE;
}

bool NamesDeviceOrPipe(const std::string& path) { return win32::NamesNullDevice(path); }

}  // namespace host
