#include "extract/frame_file.h"

#include <string>

#include "common/folder_of.h"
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

// The name a frame is written under until it is complete: in its own
// folder, so that the rename stays on one file system, and the process's
// own, so that two runs never write into one file.
std::string TemporaryName(LPCSTR fileName) {
  return FolderOf(fileName) + ".kadro-" + std::to_string(GetCurrentProcessId()) + ".tmp";
}

}  // namespace

HRESULT WriteFrameFile(LPCSTR fileName, const FilePart* parts, size_t count) {
  // A new file only: a link put in the temporary name's place (its name is
  // easy to guess) is removed, never written through.
  const std::string temporary = TemporaryName(fileName);
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileA(temporary.c_str())) {
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return LastHostError();
  HRESULT hr = S_OK;
  for (size_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    if (!WriteAll(file, parts[i].bytes, parts[i].size)) hr = LastHostError();
  }
  if (!CloseHandle(file) && SUCCEEDED(hr)) hr = LastHostError();
  if (SUCCEEDED(hr) && !MoveFileExA(temporary.c_str(), fileName, MOVEFILE_REPLACE_EXISTING)) hr = LastHostError();
  if (FAILED(hr)) DeleteFileA(temporary.c_str());
  return hr;
}

bool IsLastingWriteFailure(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) ||
         hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT);
}
