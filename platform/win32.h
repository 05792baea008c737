// What the program sees of this host's platform library, in one include.
#pragma once

#include "platform/bstr.h"
#include "platform/com_base.h"
#include "platform/com_library.h"
#include "platform/file_system.h"
#include "platform/host_error.h"
#include "platform/text.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;
