/*
 * Checks that each errno in a table gives the expected HRESULT and the expected last error.
 */
#include "host/host_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(HostErrorTest, MapsErrnoToTheMatchingWin32Error) {
  // A mapped HRESULT is 0x80070000 plus the Win32 code, so ENOENT, code 2, ends in 0002.
  struct {
    int error;
    HRESULT hr;
    DWORD lastError;
  } const cases[] = {
      {ENOENT, static_cast<HRESULT>(0x80070002u), ERROR_FILE_NOT_FOUND},
      {EACCES, static_cast<HRESULT>(0x80070005u), ERROR_ACCESS_DENIED},
      {ENOSPC, static_cast<HRESULT>(0x80070070u), ERROR_DISK_FULL},
      {ENOTDIR, static_cast<HRESULT>(0x80070003u), ERROR_PATH_NOT_FOUND},
      {ENOMEM, E_OUTOFMEMORY, ERROR_NOT_ENOUGH_MEMORY},
      // No Win32 error matches: E_FAIL, and the last error is still set.
      {EXDEV, E_FAIL, ERROR_INVALID_PARAMETER},
      {ECONNRESET, E_FAIL, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(host::HResultFromErrno(c.error), c.hr);
    // Clears the previous case's value, so the check below sees only what this call records.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(host::SetLastErrorFromErrno(c.error), c.hr);
    EXPECT_EQ(GetLastError(), c.lastError);
  }
}

}  // namespace
