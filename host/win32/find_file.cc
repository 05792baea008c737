// The directory search on Windows: the system lists a folder in an order
// of its own, so the search sorts what matches, and it matches as on Linux
// (case-sensitive, on the long names alone).
#include "host/find_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/win32/api/files.h"

namespace {

// FindFirstFileA hands out a pointer to one of these as the search handle, and FindClose deletes
// it. The entries are a snapshot taken at the first call, so later changes in the folder don't
// show.
struct FindState {
  std::vector<win32::FolderEntry> entries;
  size_t next = 0;
};

// The copy takes the closing zero too. It fits because FindFirstFileA keeps only names shorter
// than MAX_PATH.
void Fill(const win32::FolderEntry& entry, LPWIN32_FIND_DATAA data) {
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  std::memcpy(data->cFileName, entry.name.c_str(), entry.name.size() + 1);
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = lpFileName;
  const size_t slash = path.find_last_of("/\\");
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  std::vector<win32::FolderEntry> all;
  if (!win32::ListFolder(folder, &all)) {
    // A missing folder finds no file, as on Linux.
    const DWORD error = win32::LastError();
    SetLastError(error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
    return INVALID_HANDLE_VALUE;
  }
  auto state = std::make_unique<FindState>();
  for (win32::FolderEntry& entry : all) {
    // A name too long for cFileName is left out, not cut: a cut name would open nothing or another
    // file. The length is counted in bytes.
    if (entry.name.size() < MAX_PATH && host::MatchesWildcard(pattern.c_str(), entry.name.c_str())) {
      state->entries.push_back(std::move(entry));
    }
  }
  if (state->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Plain byte order, the same on each run: "B.avi" comes before "a.avi".
  std::sort(state->entries.begin(), state->entries.end(),
            [](const win32::FolderEntry& a, const win32::FolderEntry& b) { return a.name < b.name; });
  Fill(state->entries[0], lpFindFileData);
  state->next = 1;
  // From here the caller owns the state; the failing returns above leave it to the unique_ptr.
  return state.release();
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  if (hFindFile == nullptr || hFindFile == INVALID_HANDLE_VALUE || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* state = static_cast<FindState*>(hFindFile);
  // The end is no change of state: further calls fail the same way until FindClose.
  if (state->next >= state->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  Fill(state->entries[state->next++], lpFindFileData);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (hFindFile == nullptr || hFindFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<FindState*>(hFindFile);
  return TRUE;
}
