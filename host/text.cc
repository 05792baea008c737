/*
 * Converts between the locale's multibyte text and wide characters, one character at a time. Widen
 * and Narrow do the work, and the published functions around them check arguments and turn a -1
 * into a last error. The same loop counts when it has no output buffer and writes when it has one,
 * so the size from a first call fits the second. Results follow LC_CTYPE, so UseUserLocale has to
 * run before conversions that should use the user's locale.
 */
#include "host/text.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "host/host_error.h"

namespace {

// A byte that starts no character of the locale stands for itself as one
// of 256 lone low surrogates, which no character of any locale becomes:
// names are bytes, and every byte string goes to wide characters and back
// unchanged.
constexpr wchar_t kEscapedByte = 0xDC00;

bool IsEscapedByte(wchar_t wc) { return wc >= kEscapedByte && wc <= kEscapedByte + 0xFF; }

// Converts into `out` when it is given, else only counts.
int Widen(const char* in, size_t inBytes, wchar_t* out, size_t outMax, bool* tooSmall) {
  std::mbstate_t state{};
  size_t produced = 0;
  size_t at = 0;
  while (at < inBytes) {
    wchar_t wc;
    size_t used;
    // mbrtowc returns 0 for a NUL, which the branch below would escape, so a NUL inside counted
    // text is passed on here.
    if (in[at] == '\0') {
      wc = L'\0';
      used = 1;
    } else {
      used = std::mbrtowc(&wc, in + at, inBytes - at, &state);
      // Invalid (-1) or cut off by the end of the text (-2): just one byte is escaped and decoding
      // resumes at the next. In UTF-8, "\xE9.mp4" gives U+DCE9 and then an ordinary ".".
      if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
        wc = static_cast<wchar_t>(kEscapedByte + static_cast<unsigned char>(in[at]));
        used = 1;
        // After a failure the state is unspecified or holds part of a character, which would spoil
        // the next one.
        state = std::mbstate_t{};
      }
    }
    if (out != nullptr) {
      if (produced == outMax) {
        *tooSmall = true;
        return -1;
      }
      out[produced] = wc;
    }
    ++produced;
    at += used;
    // The count is returned as an int, so longer output fails rather than wraps.
    if (produced > INT_MAX) return -1;
  }
  return static_cast<int>(produced);
}

int Narrow(const wchar_t* in, size_t inChars, char* out, size_t outMax, bool* tooSmall) {
  std::mbstate_t state{};
  size_t produced = 0;
  char buffer[MB_LEN_MAX];
  for (size_t i = 0; i < inChars; ++i) {
    size_t used;
    // Undoes Widen's escape, U+DCE9 to byte 0xE9, before wcrtomb can refuse the lone surrogate.
    if (IsEscapedByte(in[i])) {
      buffer[0] = static_cast<char>(in[i] - kEscapedByte);
      used = 1;
      state = std::mbstate_t{};
    } else {
      used = std::wcrtomb(buffer, in[i], &state);
      // `tooSmall` stays false, which is how the caller tells an unconvertible character from a
      // short buffer.
      if (used == static_cast<size_t>(-1)) return -1;
    }
    if (out != nullptr) {
      // `produced` never exceeds `outMax`, so the subtraction can't wrap. The whole character must
      // fit; none is written in part.
      if (outMax - produced < used) {
        *tooSmall = true;
        return -1;
      }
      std::memcpy(out + produced, buffer, used);
    }
    produced += used;
    if (produced > INT_MAX) return -1;
  }
  return static_cast<int>(produced);
}

}  // namespace

int MultiByteToWideChar(UINT, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 ||
      (cchWideChar > 0 && lpWideCharStr == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length takes in the terminator, so "abc" counts as 4 and the result is terminated
  // too.
  const size_t bytes = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  bool tooSmall = false;
  const int n = Widen(lpMultiByteStr, bytes, cchWideChar == 0 ? nullptr : lpWideCharStr,
                      static_cast<size_t>(cchWideChar), &tooSmall);
  if (n < 0) {
    SetLastError(tooSmall ? ERROR_INSUFFICIENT_BUFFER : ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return n;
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
  bool tooSmall = false;
  const int n = Narrow(lpWideCharStr, chars, cbMultiByte == 0 ? nullptr : lpMultiByteStr,
                       static_cast<size_t>(cbMultiByte), &tooSmall);
  if (n < 0) {
    SetLastError(tooSmall ? ERROR_INSUFFICIENT_BUFFER : ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return n;
}

// The limit keeps the length within an int.
int lstrlenA(LPCSTR lpString) { return lpString == nullptr ? 0 : static_cast<int>(strnlen(lpString, INT_MAX)); }

namespace host {

void UseUserLocale() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  // Null means that the locale asked for isn't available, which leaves the earlier one in force.
  if (chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

std::string NarrowToPath(LPCSTR name) {
  std::string path = name == nullptr ? std::string() : std::string(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

void NarrowToWide(const std::string& narrow, std::wstring* wide) {
  // One wide character per byte is the most there can be, so no counting call is needed; the final
  // resize trims the rest. Two bytes that form one character leave a length of 1. Empty text is
  // kept from the call, which rejects a length of 0.
  wide->assign(narrow.size(), L'\0');
  const int chars = narrow.empty() ? 0
                                   : MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                                                         wide->data(), static_cast<int>(wide->size()));
  wide->resize(static_cast<size_t>(chars));
}

bool WideToPath(LPCWSTR wide, std::string* path) {
  // Cleared first, so that a failure leaves no earlier name behind.
  path->clear();
  if (wide == nullptr) return false;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::string narrow(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow.data(), bytes, nullptr, nullptr) != bytes) return false;
  // `bytes` counts the terminator, which the string must not hold as a character.
  narrow.resize(static_cast<size_t>(bytes) - 1);
  *path = NarrowToPath(narrow.c_str());
  return true;
}

}  // namespace host
