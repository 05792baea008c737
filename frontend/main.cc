#include <cstdio>

#include "common/interruption.h"
#include "frontend/kadro_main.h"
#include "host/console.h"
#include "host/text.h"
#include "platform/services.h"

int main(int argc, char** argv) {
  // Each line goes out when it is printed, into a pipe or a file too: the
  // log of a run that is killed holds the lines printed before.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  host::UseUserLocale();
  // A closed stdout or the file-size limit fails a write, not the run.
  host::IgnoreWriteSignals();
  platform::RegisterMediaServices();
  CatchInterruptions();
  const int status = KadroMain(argc, argv);
  // An interrupted run ends as the interruption would have ended it, once
  // the job has kept what it made: the shell sees 128 + the signal.
  host::AnswerPendingConsoleEvents();
  DWORD event = 0;
  if (Interrupted(&event)) host::EndProcessByConsoleEvent(event);
  return status;
}
