#include <cstdio>
#include <new>
#include <system_error>

#include "common/failure.h"
#include "common/interruption.h"
#include "frontend/kadro_main.h"
#include "host/console.h"
#include "host/process.h"
#include "host/process_heap.h"
#include "host/text.h"
#include "platform/services.h"

int main(int argc, char** argv) {
  host::UseCommandLineInUtf8(&argc, &argv);
  // Each line goes out when it is printed, into a pipe or a file too: the
  // log of a run that is killed holds the lines printed before.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  host::ShareOneHeap();
  host::UseUserLocale();
  // A closed stdout or the file-size limit fails a write, not the run.
  host::IgnoreWriteSignals();
#if !defined(__SANITIZE_ADDRESS__)
  // Everything the program says goes to standard output; what a library
  // writes to standard error itself (x264 of a failed allocation) is not
  // for the user. A sanitized build keeps it for the sanitizer's reports.
  host::SilenceStandardError();
#endif
  platform::RegisterMediaServices();
  // Without the console's thread Ctrl-C would end the run without
  // finishing its video: no run starts then.
  const HRESULT caught = CatchInterruptions();
  if (FAILED(caught)) {
    ReportFailure("FAILED in SetConsoleCtrlHandler( OnConsoleEvent, TRUE )", caught);
    return 1;
  }
  int status = 1;
  try {
    status = KadroMain(argc, argv);
  } catch (const std::bad_alloc&) {
    std::printf("Not enough memory.\r\n");
  } catch (const std::system_error&) {
    // A thread that could not start.
    std::printf("Not enough memory.\r\n");
  }
  // An interrupted run ends as the interruption would have ended it, once
  // the job has kept what it made: the shell sees 128 + the signal.
  host::AnswerPendingConsoleEvents();
  DWORD event = 0;
  if (Interrupted(&event)) host::EndProcessByConsoleEvent(event);
  return status;
}
