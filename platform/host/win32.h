// What the program sees of this host's platform library, in one include.
#pragma once

#include "platform/host/bstr.h"
#include "platform/host/com_base.h"
#include "platform/host/com_library.h"
#include "platform/host/file_io.h"
#include "platform/host/find_file.h"
#include "platform/host/host_error.h"
#include "platform/host/process.h"
#include "platform/host/text.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;
