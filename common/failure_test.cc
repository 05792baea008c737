#include "common/failure.h"

#include <gtest/gtest.h>

#include "testing/stdout_capture.h"
#include "testing/temp_folder.h"

namespace {

int calls = 0;

HRESULT Counted(HRESULT hr) {
  ++calls;
  return hr;
}

HRESULT Step(HRESULT hr) {
  RETURN_IF_FAILED_TEXT("FAILED in Step", Counted(hr));
  return 42;
}

HRESULT PassingOn(HRESULT hr) {
  RETURN_IF_FAILED_REPORTED(Counted(hr));
  return 42;
}

TEST(FailureTest, PrintsOneLineForAFailedCallAndReturnsItsResult) {
  kadro_test::TempFolder folder;
  struct {
    HRESULT hr;
    HRESULT returned;
    const char* line;
  } const cases[] = {
      {S_OK, 42, ""},
      {S_FALSE, 42, ""},
      {E_FAIL, E_FAIL, "FAILED in Step! hr=0x80004005\r\n"},
      {static_cast<HRESULT>(0x8000FFFFu), static_cast<HRESULT>(0x8000FFFFu), "FAILED in Step! hr=0x8000ffff\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    calls = 0;
    kadro_test::StdoutCapture capture(folder.Path("stdout"));
    EXPECT_EQ(Step(c.hr), c.returned);
    EXPECT_EQ(capture.Finish(), c.line);
    EXPECT_EQ(calls, 1);
  }
}

TEST(FailureTest, PassesOnAFailureThatTheCalleeReportedWithoutALine) {
  kadro_test::TempFolder folder;
  const HRESULT cases[] = {S_OK, S_FALSE, E_FAIL, E_OUTOFMEMORY};
  for (const HRESULT hr : cases) {
    SCOPED_TRACE(hr);
    calls = 0;
    kadro_test::StdoutCapture capture(folder.Path("stdout"));
    EXPECT_EQ(PassingOn(hr), FAILED(hr) ? hr : 42);
    EXPECT_EQ(capture.Finish(), "");
    EXPECT_EQ(calls, 1);
  }
}

}  // namespace
