#include "host/process.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/win32/api/process.h"
#include "host/win32/api/utf16.h"

DWORD GetCurrentProcessId() { return win32::ProcessId(); }

namespace host {

void UseCommandLineInUtf8(int* argc, char*** argv) {
  // Kept for the whole run, as the C runtime keeps its own.
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  if (!win32::CommandLineInUtf8(&arguments) || arguments.empty()) return;
  pointers.clear();
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(arguments.size());
  *argv = pointers.data();
}

}  // namespace host
