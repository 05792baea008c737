// Text on Windows: the program's narrow text is UTF-8 there too (its
// command line comes in UTF-8, and the console shows UTF-8), and wide text
// is the system's UTF-16. As on Linux, a byte that starts no UTF-8
// character stands for itself as one of the lone low surrogates
// U+DC00..U+DCFF, so any narrow text comes back unchanged.
#include "host/text.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "host/host_error.h"
#include "host/win32/api/utf16.h"

namespace {

constexpr wchar_t kEscapedByte = 0xDC00;

// The UTF-8 character at `in` (of `left` bytes): its code point and length,
// or length 0 for a byte that starts none.
size_t DecodeUtf8(const unsigned char* in, size_t left, char32_t* code) {
  const unsigned char lead = in[0];
  size_t length = lead < 0x80                   ? 1
                  : lead >= 0xC2 && lead < 0xE0 ? 2
                  : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4
                                                : 0;
  if (length == 0 || length > left) return 0;
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((in[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (in[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF) return 0;
  *code = value;
  return length;
}

std::wstring Widen(const char* in, size_t bytes) {
  std::wstring out;
  const auto* at = reinterpret_cast<const unsigned char*>(in);
  for (size_t i = 0; i < bytes;) {
    char32_t code = 0;
    const size_t used = DecodeUtf8(at + i, bytes - i, &code);
    if (used == 0) {
      out.push_back(static_cast<wchar_t>(kEscapedByte + at[i]));
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(code));
    }
    i += used;
  }
  return out;
}

// False for a lone surrogate that stands for no byte.
bool Narrow(const wchar_t* in, size_t chars, std::string* out) {
  out->clear();
  for (size_t i = 0; i < chars; ++i) {
    char32_t code = static_cast<char16_t>(in[i]);
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < chars && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(in[++i]) - 0xDC00);
    } else if (code >= kEscapedByte && code <= kEscapedByte + 0xFF) {
      out->push_back(static_cast<char>(code - kEscapedByte));
      continue;
    } else if (code >= 0xD800 && code < 0xE000) {
      return false;
    }
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return true;
}

}  // namespace

int MultiByteToWideChar(UINT, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 ||
      (cchWideChar > 0 && lpWideCharStr == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t bytes = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const std::wstring wide = Widen(lpMultiByteStr, bytes);
  if (wide.size() > INT_MAX) {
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
  if (!Narrow(lpWideCharStr, chars, &narrow) || narrow.size() > INT_MAX) {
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

void NarrowToWide(const std::string& narrow, std::wstring* wide) { *wide = Widen(narrow.data(), narrow.size()); }

bool WideToPath(LPCWSTR wide, std::string* path) {
  path->clear();
  std::string narrow;
  if (wide == nullptr || !Narrow(wide, std::wcslen(wide), &narrow)) return false;
  *path = NarrowToPath(narrow.c_str());
  return true;
}

}  // namespace host
