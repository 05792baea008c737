#include "extract/frame_file.h"

#include <gtest/gtest.h>

#include <string>

#include "host/win32.h"
#include "testing/temp_folder.h"

namespace {

// Which failures end the run at the frame that meets them: those of the
// folder or the file system, not those of what stands in one name's way.
TEST(FrameFileTest, AFailureLastsUnlessItIsOneNames) {
  kadro_test::TempFolder folder;
  folder.MakeFolder("inway.bmp");
  folder.MakeFile("earlier.bmp", "an earlier run's");
  const HRESULT denied = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  const struct {
    HRESULT hr;
    const char* name;
    bool lasting;
  } cases[] = {
      // Nothing in the way of the name, or a file the user may write: the
      // folder refused the new file.
      {denied, "new.bmp", true},
      {denied, "earlier.bmp", true},
      {denied, "inway.bmp", false},
#ifndef _WIN32
      // (Windows has no devices in folders to stand in a name's way.)
      {denied, "/dev/null", false},
#endif
      {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "missing/new.bmp", true},
      {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "new.bmp", true},
      {HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL), "new.bmp", true},
      {HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT), "new.bmp", true},
      {HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "new.bmp", true},
      {HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), "new.bmp", true},
      {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), "earlier.bmp", false},
      {E_OUTOFMEMORY, "new.bmp", false},
  };
  for (const auto& c : cases) {
    const std::string name = c.name[0] == '/' ? c.name : folder.Path(c.name);
    EXPECT_EQ(IsLastingWriteFailure(c.hr, name.c_str()), c.lasting) << c.name << " " << std::hex << c.hr;
  }
}

}  // namespace
