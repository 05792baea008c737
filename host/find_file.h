// Win32 directory search over POSIX. "\" is taken as a separator, as it is
// by the file calls.
#pragma once

#include "host/file_io.h"

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// The last path component is a pattern of "*" and "?"; matching is
// case-sensitive and matches come in ascending byte order of their names.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// Owns a search that FindFirstFileA began and closes it when its scope ends.
class FindHandle {
 public:
  // Takes over `search`, which may be INVALID_HANDLE_VALUE.
  explicit FindHandle(HANDLE search) : search_(search) {}
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() {
    if (Valid()) FindClose(search_);
  }

  bool Valid() const { return search_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return search_; }

 private:
  const HANDLE search_;
};

namespace host {

// True when a name matches a pattern of "*" (any run) and "?" (any one byte).
bool MatchesWildcard(const char* pattern, const char* name);

}  // namespace host
