#include "extract/frame_file.h"

#include <string>

#include "host/error_info.h"
#include "host/folder_of.h"
#include "host/win32.h"

namespace {

bool WriteAll(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

// The last host error, never 0: a short write with no error of its own
// still fails.
HRESULT LastHostError() {
  const DWORD error = GetLastError();
  return HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
}

// Access denied to a new file of the name, with nothing in its way: the
// folder takes no file from this user.
bool FolderRefuses(HRESULT hr, LPCSTR fileName) {
  if (hr != HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return false;
  const DWORD attributes = GetFileAttributesA(fileName);
  return attributes == INVALID_FILE_ATTRIBUTES || attributes == FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

HRESULT WriteFrameFile(LPCSTR fileName, const FilePart* parts, size_t count) {
  // In a transaction of its own: the file takes its name once complete,
  // and is gone if the run ends before.
  HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  if (transaction == INVALID_HANDLE_VALUE) return LastHostError();
  HANDLE file = CreateFileTransactedA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr, transaction,
                                      nullptr, nullptr);
  HRESULT hr = S_OK;
  if (file == INVALID_HANDLE_VALUE) {
    hr = LastHostError();
    if (hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) {
      hr = host::FailWithDescription(hr,
                                     std::string(fileName) + ": the folder " + FolderOf(fileName) + " does not exist");
    } else if (FolderRefuses(hr, fileName)) {
      const std::string folder = FolderOf(fileName);
      hr = host::FailWithDescription(hr, std::string(fileName) + ": no permission to write in " +
                                             (folder.empty() ? "the current folder" : "the folder " + folder));
    }
  } else {
    for (size_t i = 0; i < count && SUCCEEDED(hr); ++i) {
      if (!WriteAll(file, parts[i].bytes, parts[i].size)) hr = LastHostError();
    }
    if (!CloseHandle(file) && SUCCEEDED(hr)) hr = LastHostError();
    if (SUCCEEDED(hr) && !CommitTransaction(transaction)) hr = LastHostError();
  }
  CloseHandle(transaction);
  return hr;
}

bool IsLastingWriteFailure(HRESULT hr, LPCSTR fileName) {
  return hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) || FolderRefuses(hr, fileName) ||
         hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) ||
         hr == HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT) || hr == HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) ||
         hr == HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
}
