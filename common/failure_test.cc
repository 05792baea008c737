/*
 * Checks the two early-return macros and ReportFailure through what reaches stdout and what comes
 * back. Small functions wrap a macro and return 42 after it, so 42 means that the macro let the
 * function go on, and a failure code means that it returned early. A reason travels in the
 * thread's error information, not in the return value, so it outlives the call that left it until
 * a macro's success path or a report removes it.
 */
#include "common/failure.h"

#include <gtest/gtest.h>

#include "host/error_info.h"
#include "testing/stdout_capture.h"
#include "testing/temp_folder.h"

namespace {

int calls = 0;

// Counted inside the macro's argument, a second evaluation shows up as 2, which the returned value
// alone would hide.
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
      // Memory that ran out says so where nothing said more.
      {E_OUTOFMEMORY, E_OUTOFMEMORY, "FAILED in Step! hr=0x8007000e\r\nNot enough memory.\r\n"},
      {HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES),
       "FAILED in Step! hr=0x80070004\r\nToo many open files.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    calls = 0;
    kadro_test::StdoutCapture capture(folder.Path("stdout"));
    // S_FALSE is 1, which FAILED does not take as a failure, so Step goes on to its 42.
    EXPECT_EQ(Step(c.hr), c.returned);
    EXPECT_EQ(capture.Finish(), c.line);
    EXPECT_EQ(calls, 1);
  }
}

TEST(FailureTest, PassesOnAFailureThatTheCalleeReportedWithoutALine) {
  kadro_test::TempFolder folder;
  // E_OUTOFMEMORY is the telling case: through ReportFailure it would print two lines.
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

HRESULT FailsWithReason(const char* reason) {
  ++calls;
  return reason == nullptr ? E_FAIL : host::FailWithDescription(E_FAIL, reason);
}

HRESULT StepWithReason(const char* reason) {
  RETURN_IF_FAILED_TEXT("FAILED in Step", FailsWithReason(reason));
  return 42;
}

// As the jobs check a call whose result they keep before freeing its
// arguments.
HRESULT StepKeepingTheResult(const char* reason) {
  const HRESULT hr = FailsWithReason(reason);
  // The macro evaluates only the kept value; the reason is still found because nothing has cleared
  // the error information since the call.
  RETURN_IF_FAILED_TEXT("FAILED in Step", hr);
  return 42;
}

HRESULT SucceedsLeavingAReason() {
  host::FailWithDescription(E_FAIL, "a reason that a call left although it succeeded");
  return S_OK;
}

HRESULT TwoSteps() {
  // The success path runs ForgetErrorInfo, so the leftover reason is gone before the next step
  // fails with none of its own.
  RETURN_IF_FAILED_TEXT("FAILED in First", SucceedsLeavingAReason());
  RETURN_IF_FAILED_TEXT("FAILED in Step", FailsWithReason(nullptr));
  return 42;
}

// The reason is the failing call's own: one that an earlier call left
// although it succeeded is not printed under a later failure.
TEST(FailureTest, PrintsTheReasonThatTheFailedCallLeftOnALineOfItsOwn) {
  kadro_test::TempFolder folder;
  {
    kadro_test::StdoutCapture capture(folder.Path("stdout"));
    EXPECT_EQ(StepWithReason("clip.mp4: moov atom not found"), E_FAIL);
    EXPECT_EQ(capture.Finish(), "FAILED in Step! hr=0x80004005\r\nclip.mp4: moov atom not found\r\n");
  }
  {
    kadro_test::StdoutCapture capture(folder.Path("stdout"));
    EXPECT_EQ(StepKeepingTheResult("img.txt: no stream of it can be read"), E_FAIL);
    EXPECT_EQ(capture.Finish(), "FAILED in Step! hr=0x80004005\r\nimg.txt: no stream of it can be read\r\n");
  }
  {
    kadro_test::StdoutCapture capture(folder.Path("stdout"));
    EXPECT_EQ(TwoSteps(), E_FAIL);
    EXPECT_EQ(capture.Finish(), "FAILED in Step! hr=0x80004005\r\n");
  }
  {
    // 0xE9 before a dot is not valid UTF-8, but it must survive the wide description and the way
    // back to narrow text.
    host::FailWithDescription(E_FAIL, "caf\xE9.mp4: the file ends early");  // bytes as they came
    kadro_test::StdoutCapture capture(folder.Path("stdout"));
    EXPECT_EQ(ReportFailure("FAILED in pEvent->WaitForCompletion", E_FAIL), E_FAIL);
    EXPECT_EQ(capture.Finish(),
              "FAILED in pEvent->WaitForCompletion! hr=0x80004005\r\ncaf\xE9.mp4: the file ends early\r\n");
  }
  host::FailWithDescription(E_FAIL, "taken");
  kadro_test::StdoutCapture capture(folder.Path("stdout"));
  // GetErrorInfo hands the reason over and clears it, so the first report uses it up and the
  // second prints its own line alone.
  ReportFailure("FAILED in A", E_FAIL);
  ReportFailure("FAILED in B", E_FAIL);
  EXPECT_EQ(capture.Finish(), "FAILED in A! hr=0x80004005\r\ntaken\r\nFAILED in B! hr=0x80004005\r\n");
}

}  // namespace
