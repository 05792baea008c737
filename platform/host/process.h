// The process as the platform names it.
#pragma once

#include "platform/host/com_base.h"

DWORD GetCurrentProcessId();
