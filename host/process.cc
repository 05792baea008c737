#include "host/process.h"

#include <unistd.h>

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

namespace host {

// The arguments are the bytes the program was given, as its names are.
void UseCommandLineInUtf8(int*, char***) {}

}  // namespace host
