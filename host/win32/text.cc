// Text on Windows: the program's narrow text is UTF-8 there too (its
// command line comes in UTF-8, and the console shows UTF-8), and wide text
// is the system's UTF-16. Narrow text that is no UTF-8 has no wide form.
#include "host/text.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "host/host_error.h"
#include "host/win32/api/utf16.h"

int MultiByteToWideChar(UINT, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 ||
      (cchWideChar > 0 && lpWideCharStr == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t bytes = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::wstring wide;
  if (!win32::ToUtf16(std::string(lpMultiByteStr, bytes), &wide) || wide.size() > INT_MAX) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (cchWideChar == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<size_t>(cchWideChar)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::wmemcpy(lpWideCharStr, wide.data(), wide.size());
  return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                        LPCSTR, BOOL* lpUsedDefaultChar) {
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = FALSE;
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t chars = cchWideChar < 0 ? std::wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  std::string narrow;
  if (!win32::FromUtf16(std::wstring(lpWideCharStr, chars), &narrow) || narrow.size() > INT_MAX) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (cbMultiByte == 0) return static_cast<int>(narrow.size());
  if (narrow.size() > static_cast<size_t>(cbMultiByte)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
  return static_cast<int>(narrow.size());
}

int lstrlenA(LPCSTR lpString) { return lpString == nullptr ? 0 : static_cast<int>(strnlen(lpString, INT_MAX)); }

namespace host {

void UseUserLocale() { win32::UseUtf8Console(); }

// The system takes "/" as it takes "\": names are written as on Linux.
std::string NarrowToPath(LPCSTR name) {
  std::string path = name == nullptr ? std::string() : std::string(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

void NarrowToWide(const std::string& narrow, std::wstring* wide) {
  if (!win32::ToUtf16(narrow, wide)) wide->clear();
}

bool WideToPath(LPCWSTR wide, std::string* path) {
  path->clear();
  std::string narrow;
  if (wide == nullptr || !win32::FromUtf16(wide, &narrow)) return false;
  *path = NarrowToPath(narrow.c_str());
  return true;
}

}  // namespace host
