// The process as the platform names it.
#pragma once

#include "host/com_base.h"

DWORD GetCurrentProcessId();
