// UTF-8, the program's text on Windows as on Linux, and UTF-16, the
// system's: names go to the system in UTF-16, and the command line comes
// from it once, at the start, as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace win32 {

// False for text that is no UTF-8 (or UTF-16): the system would take
// another name than the one given.
bool ToUtf16(const std::string& utf8, std::wstring* utf16);
bool FromUtf16(const std::wstring& utf16, std::string* utf8);

// The process's command line, split as CommandLineToArgvW splits it, in UTF-8.
bool CommandLineInUtf8(std::vector<std::string>* arguments);

// Console output in UTF-8, the program's own text, and standard output
// written byte for byte (Kadro ends its lines with "\r\n" itself) and at
// once.
void UseUtf8Console();

}  // namespace win32
