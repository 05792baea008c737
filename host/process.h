// The process as the platform names it.
#pragma once

#include "host/com_base.h"

DWORD GetCurrentProcessId();

namespace host {

// The program's arguments in UTF-8, as on Linux: on Windows they are taken
// from the system's wide command line, once, at the start.
void UseCommandLineInUtf8(int* argc, char*** argv);

}  // namespace host
