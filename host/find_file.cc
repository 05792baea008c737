/*
 * Reads the whole folder at the first call, keeps the matching names sorted in a heap-allocated
 * FindState, and hands that state out as the search handle. Later calls step through the stored
 * names, so files made or removed meanwhile don't change the list, while attributes are looked up
 * anew as each name is returned. A handle from a successful first call must go to FindClose once,
 * which frees the state; a failed first call leaves nothing to close.
 */
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/error_info.h"
#include "host/find_file.h"
#include "host/host_error.h"
#include "host/text.h"

namespace {

struct FindState {
  std::string folder;
  std::vector<std::string> names;
  // Index of the name the next call returns: 1 after the first call succeeds, names.size() once
  // the search is done.
  size_t next = 0;
};

bool IsDirectory(const std::string& folder, const std::string& name) {
  const std::string full = folder + "/" + name;
  DIR* dir = opendir(full.c_str());
  if (dir == nullptr) return false;
  closedir(dir);
  return true;
}

void Fill(const FindState& state, const std::string& name, LPWIN32_FIND_DATAA data) {
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = IsDirectory(state.folder, name) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  // The + 1 copies the terminator; it fits because names of MAX_PATH bytes or more were skipped
  // while reading the folder.
  std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = host::NarrowToPath(lpFileName);
  const size_t slash = path.rfind('/');
  auto state = std::make_unique<FindState>();
  // No separator: the current folder. The whole name is the pattern then.
  const size_t patternAt = slash == std::string::npos ? 0 : slash + 1;
  const std::string pattern = path.substr(patternAt);
  // "shots/img*.bmp" gives "shots" and "img*.bmp"; "/f.bmp" keeps "/", since cutting at 0 would
  // leave an empty folder name.
  state->folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  DIR* dir = opendir(state->folder.c_str());
  if (dir == nullptr) {
    // Saved first, as the calls below may change errno before strerror needs it.
    const int error = errno;
    const HRESULT hr = host::SetLastErrorFromErrno(error);
    // Anything but a missing folder is said in words, naming the folder.
    if (error != ENOENT && error != ENOTDIR) host::FailWithDescription(hr, state->folder + ": " + std::strerror(error));
    return INVALID_HANDLE_VALUE;
  }
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (std::strlen(name) >= MAX_PATH) continue;
    if (host::MatchesWildcard(pattern.c_str(), name)) state->names.emplace_back(name);
  }
  closedir(dir);
  if (state->names.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // readdir promises no order, so the ascending order is made here.
  std::sort(state->names.begin(), state->names.end());
  Fill(*state, state->names[0], lpFindFileData);
  state->next = 1;
  return state.release();
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  if (hFindFile == nullptr || hFindFile == INVALID_HANDLE_VALUE || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* state = static_cast<FindState*>(hFindFile);
  if (state->next >= state->names.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  Fill(*state, state->names[state->next++], lpFindFileData);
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
