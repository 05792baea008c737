#include <cstdio>
#include <new>
#include <system_error>

#include "common/interruption.h"
#include "frontend/kadro_main.h"
#include "host/console.h"
#include "host/process.h"
#include "host/text.h"
#include "platform/services.h"

int main(int argc, char** argv) {
  host::UseCommandLineInUtf8(&argc, &argv);
  // Each line goes out when it is printed, into a pipe or a file too: the
  // log of a run that is killed holds the lines printed before.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  host::UseUserLocale();
  // A closed stdout or the file-size limit fails a write, not the run.
  host::IgnoreWriteSignals();
  platform::RegisterMediaServices();
  CatchInterruptions();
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
