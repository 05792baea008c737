#include "host/win32/api/utf16.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <climits>
#include <cstdio>

namespace win32 {

bool ToUtf16(const std::string& utf8, std::wstring* utf16) {
  utf16->clear();
  if (utf8.empty()) return true;
  if (utf8.size() > INT_MAX) return false;
  const int size = static_cast<int>(utf8.size());
  const int chars = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (chars <= 0) return false;
  utf16->resize(static_cast<size_t>(chars));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, utf16->data(), chars) == chars;
}

bool FromUtf16(const std::wstring& utf16, std::string* utf8) {
  utf8->clear();
  if (utf16.empty()) return true;
  if (utf16.size() > INT_MAX / 3) return false;
  const int size = static_cast<int>(utf16.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  utf8->resize(static_cast<size_t>(bytes));
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, utf8->data(), bytes, nullptr,
                             nullptr) == bytes;
}

bool CommandLineInUtf8(std::vector<std::string>* arguments) {
  arguments->clear();
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return false;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    std::string argument;
    ok = FromUtf16(wide[i], &argument);
    arguments->push_back(std::move(argument));
  }
  LocalFree(wide);
  return ok;
}

void UseUtf8Console() {
  SetConsoleOutputCP(CP_UTF8);
  // Byte for byte, as on Linux: a line ends in what the program writes
  // (the C runtime's text mode would put \r before each \n).
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The C runtime has no line buffering (it buffers whole blocks): each
  // line goes out when printed, into a pipe or a file too.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

}  // namespace win32
