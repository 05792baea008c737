/*
 * Keeps one last-error value for each thread and translates errno values through a single table,
 * Win32ErrorFromErrno. The HRESULT functions build on that table and override it in a few cases,
 * while SetLastErrorFromErrno records the code and returns the HRESULT in one step. In the table
 * ERROR_SUCCESS means "no match" as well as errno 0, so both callers here replace it with a
 * failure code.
 */
#include "host/host_error.h"

#include <cerrno>

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

namespace host {

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
#ifdef EDQUOT  // Windows's C runtime has no quotas
    case EDQUOT:
#endif
      return ERROR_DISK_FULL;
    case EFBIG: return ERROR_HANDLE_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    case ESPIPE: return ERROR_SEEK_ON_DEVICE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_SUCCESS;
  }
}

HRESULT HResultFromErrno(int error) {
  if (error == ENOMEM) return E_OUTOFMEMORY;
  const DWORD win32 = Win32ErrorFromErrno(error);
  // HRESULT_FROM_WIN32(ERROR_SUCCESS) would be S_OK, so an errno without a match, and 0 too, gives
  // E_FAIL instead.
  return win32 == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(win32);
}

HRESULT HResultFromCreateErrno(int error) {
  return error == ENOENT ? HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) : HResultFromErrno(error);
}

std::string NameRefusal(const std::string& path, int error) {
  switch (error) {
    case ELOOP: return path + ": a link that another user made in a shared folder; it is not followed";
    case ENAMETOOLONG: return path + ": the name is longer than its file system allows";
    default: return std::string();
  }
}

HRESULT SetLastErrorFromErrno(int error) {
  const DWORD win32 = Win32ErrorFromErrno(error);
  // For an unmatched errno the two answers differ: the last error becomes ERROR_INVALID_PARAMETER,
  // the HRESULT E_FAIL.
  SetLastError(win32 == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : win32);
  return HResultFromErrno(error);
}

}  // namespace host
