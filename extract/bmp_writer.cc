#include "extract/bmp_writer.h"

#include "host/win32.h"

namespace {

// Little-endian fields, whatever the byte order of the host.
void Put16(BYTE* at, uint32_t value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

void Put32(BYTE* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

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

}  // namespace

HRESULT WriteBitmapFile(LPCSTR fileName, LONG width, LONG height, DWORD bitCount, const BYTE* pixels, LONG length) {
  if (length < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER);
  const auto size = static_cast<DWORD>(length);

  BYTE fileHeader[14] = {};
  Put16(fileHeader + 0, 0x4D42);  // "BM"
  Put32(fileHeader + 2, size + kBitmapHeadersSize);
  Put32(fileHeader + 10, kBitmapHeadersSize);

  BYTE infoHeader[40] = {};
  Put32(infoHeader + 0, sizeof infoHeader);
  Put32(infoHeader + 4, static_cast<uint32_t>(width));
  Put32(infoHeader + 8, static_cast<uint32_t>(height));
  Put16(infoHeader + 12, 1);
  Put16(infoHeader + 14, bitCount & 0xFFFFu);

  // In a transaction of its own: the file takes its name once complete,
  // and is gone if the run ends before.
  HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  if (transaction == INVALID_HANDLE_VALUE) return LastHostError();
  HANDLE file = CreateFileTransactedA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr, transaction,
                                      nullptr, nullptr);
  HRESULT hr = S_OK;
  if (file == INVALID_HANDLE_VALUE) {
    hr = LastHostError();
  } else {
    if (!WriteAll(file, fileHeader, sizeof fileHeader) || !WriteAll(file, infoHeader, sizeof infoHeader) ||
        !WriteAll(file, pixels, size)) {
      hr = LastHostError();
    }
    if (!CloseHandle(file) && SUCCEEDED(hr)) hr = LastHostError();
    if (SUCCEEDED(hr) && !CommitTransaction(transaction)) hr = LastHostError();
  }
  CloseHandle(transaction);
  return hr;
}

bool IsLastingWriteFailure(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) ||
         hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT);
}
