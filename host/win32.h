// What the program sees of this host's platform library, in one include.
#pragma once

#include "host/bstr.h"
#include "host/com_base.h"
#include "host/com_library.h"
#include "host/file_io.h"
#include "host/find_file.h"
#include "host/host_error.h"
#include "host/process.h"
#include "host/text.h"
#include "host/thread_pool.h"
#include "host/transacted_file.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;
