// Host errors in the platform's terms: errno values become Win32 error codes
// and HRESULTs here, and nowhere else.
#pragma once

#include <string>

#include "host/com_base.h"

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

namespace host {

// The Win32 error that matches an errno value, or 0 when none does.
DWORD Win32ErrorFromErrno(int error);
// HRESULT_FROM_WIN32 of the matching Win32 error, else E_FAIL
// (E_OUTOFMEMORY for ENOMEM).
HRESULT HResultFromErrno(int error);
// The same for a file that could not be created or replaced: without its
// folder that is ERROR_PATH_NOT_FOUND, as CreateFile answers.
HRESULT HResultFromCreateErrno(int error);
// Records errno as the thread's last error and returns its HRESULT.
HRESULT SetLastErrorFromErrno(int error);

// The words for a file name refused before anything is written to it
// (ELOOP for a link that is not followed, ENAMETOOLONG), naming `path`;
// empty for other errors.
std::string NameRefusal(const std::string& path, int error);

}  // namespace host
