/*
 * Wraps Win32 and C runtime file calls behind UTF-8 names and plain types. Calls that take a name
 * convert it to UTF-16 first and fail if it does not convert. Handle calls report through the
 * thread's last error, so that code is saved wherever a cleanup call could overwrite it.
 * Descriptor calls report through errno, with ErrnoOf translating where a Win32 call did the work.
 */
#include "host/win32/api/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/win32/api/utf16.h"

namespace win32 {
namespace {

// The file name without its folder, up to its first dot, as the system
// reads a device's name.
std::string DeviceStem(const std::string& name) {
  // "C:/out/nul.txt" gives "nul.txt", then "nul", then "NUL". The colon counts as a separator too,
  // so "C:nul" gives the same.
  const size_t slash = name.find_last_of("/\\:");
  std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
  stem = stem.substr(0, stem.find('.'));
  // The cast to unsigned char matters: toupper is undefined for the negative values that UTF-8
  // bytes can have as plain char.
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return stem;
}

// Moves a descriptor's position and says where it was.
bool Position(int fd, int64_t* at) {
  *at = _lseeki64(fd, 0, SEEK_CUR);
  return *at >= 0;
}

}  // namespace

uint32_t LastError() { return GetLastError(); }

// Several Win32 codes share one errno value, so the mapping can't be reversed. A file held open or
// locked by someone else becomes ETXTBSY, apart from the EACCES of a plain refusal.
int ErrnoOf(uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ETXTBSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_OPERATION_ABORTED: return EINTR;
    default: return EIO;
  }
}

void* OpenByName(const std::string& name, uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags) {
  std::wstring wide;
  if (!ToUtf16(name, &wide)) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool FlushObject(void* handle) { return FlushFileBuffers(handle) != FALSE; }

bool IsFolderHandle(void* handle) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileInformationByHandle(handle, &information) != FALSE &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WriteWhole(void* file, const void* bytes, uint32_t size, uint32_t* written) {
  const auto* from = static_cast<const unsigned char*>(bytes);
  // Counts the bytes already out; the caller gets it on failure too, and so learns how much was
  // written.
  uint32_t done = 0;
  bool ok = true;
  while (done < size) {
    DWORD n = 0;
    if (!WriteFile(file, from + done, size - done, &n, nullptr)) {
      ok = false;
      break;
    }
    // A write that succeeds with no bytes would repeat this loop forever, so it ends as a full
    // disk.
    if (n == 0) {
      SetLastError(ERROR_DISK_FULL);
      ok = false;
      break;
    }
    done += n;
  }
  *written = done;
  return ok;
}

bool CloseObject(void* handle) { return CloseHandle(handle) != FALSE; }

bool RemoveFile(const std::string& name) {
  std::wstring wide;
  return ToUtf16(name, &wide) && DeleteFileW(wide.c_str()) != FALSE;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  return ToUtf16(from, &wideFrom) && ToUtf16(to, &wideTo) &&
         MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool AttributesOf(const std::string& name, uint32_t* attributes) {
  std::wstring wide;
  if (!ToUtf16(name, &wide)) return false;
  const DWORD found = GetFileAttributesW(wide.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) return false;
  *attributes = found;
  return true;
}

bool NamesNullDevice(const std::string& name) { return DeviceStem(name) == "NUL"; }

bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  std::wstring pattern;
  // A name ending in a separator or a drive's colon takes "*" directly: "C:" must become "C:*",
  // the drive's current folder, as "C:\*" would be its root. "frames" becomes "frames\*", and an
  // empty name lists the current folder.
  const bool ends = !folder.empty() && (folder.back() == '/' || folder.back() == '\\' || folder.back() == ':');
  if (!ToUtf16(folder.empty() || ends ? folder + "*" : folder + "\\*", &pattern)) return false;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  // No match at all is an empty folder, not a failure: a drive's root has no "." entry to be
  // found.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    // `continue` in a do-while goes to the condition, so the search still moves on to the next
    // entry.
    if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
    std::string name;
    // A name with an unpaired surrogate has no UTF-8 form; it is left out and the listing goes on.
    if (!FromUtf16(data.cFileName, &name)) continue;
    entries->push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search, &data));
  // Read before FindClose, which may change it. The loop also ends when FindNextFileW fails
  // midway, and only ERROR_NO_MORE_FILES means the list is complete.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    SetLastError(error);
    return false;
  }
  return true;
}

bool IdentityOf(const std::string& name, uint64_t* volume, uint64_t* index) {
  // Access 0 asks for attributes only, and sharing everything lets this open succeed beside other
  // users of the file. Without the backup flag a folder does not open, so folders have no identity
  // here.
  HANDLE file = OpenByName(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(file, &info) != FALSE;
  CloseHandle(file);
  if (!ok) return false;
  *volume = info.dwVolumeSerialNumber;
  *index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

int OpenDescriptor(const std::string& name, int flags, int mode) {
  std::wstring wide;
  if (!ToUtf16(name, &wide)) {
    errno = EILSEQ;
    return -1;
  }
  // Binary mode keeps the runtime from translating line ends, and _O_NOINHERIT keeps the
  // descriptor out of child processes.
  return _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}

void* HandleOfDescriptor(int fd) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  HANDLE copy = nullptr;
  if (file == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The copy has its own lifetime: closing it leaves the descriptor open, and the reverse. Failure
  // gives null here, not the INVALID_HANDLE_VALUE of OpenByName.
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// ReadFile and WriteFile at an offset move a synchronous handle's position:
// it is put back, so that the descriptor's reads and writes go on where they
// were.
int64_t ReadAt(int fd, void* bytes, size_t size, int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  int64_t was = 0;
  if (file == INVALID_HANDLE_VALUE || !Position(fd, &was)) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at = {};
  // The offset goes in as two 32-bit halves: 5 GiB is 0x140000000, so Offset is 0x40000000 and
  // OffsetHigh is 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD done = 0;
  // At most 1 GiB goes in one call, which fits a DWORD; a larger request comes back short and the
  // caller has to go on from there.
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, size_t{1} << 30));
  // With an offset given, a read at or past the end fails with ERROR_HANDLE_EOF; it is turned into
  // a read of 0 bytes, as pread has it.
  const bool ok = ReadFile(file, bytes, wanted, &done, &at) || GetLastError() == ERROR_HANDLE_EOF;
  // Taken before the seek below, which may overwrite it.
  const DWORD error = GetLastError();
  _lseeki64(fd, was, SEEK_SET);
  if (!ok) {
    errno = ErrnoOf(error);
    return -1;
  }
  return done;
}

// Works as ReadAt does, with the same 1 GiB limit and the position put back, but every failure of
// the write is an error.
int64_t WriteAt(int fd, const void* bytes, size_t size, int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  int64_t was = 0;
  if (file == INVALID_HANDLE_VALUE || !Position(fd, &was)) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD done = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, size_t{1} << 30));
  const bool ok = WriteFile(file, bytes, wanted, &done, &at) != FALSE;
  const DWORD error = GetLastError();
  _lseeki64(fd, was, SEEK_SET);
  if (!ok) {
    errno = ErrnoOf(error);
    return -1;
  }
  return done;
}

}  // namespace win32
