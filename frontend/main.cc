#include <cstdio>

#include "frontend/kadro_main.h"
#include "platform/host/console.h"
#include "platform/host/text.h"
#include "platform/services.h"

int main(int argc, char** argv) {
  // Each line goes out when it is printed, into a pipe or a file too: the
  // log of a run that is killed holds the lines printed before.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  host::UseUserLocale();
  // A closed stdout or the file-size limit fails a write, not the run.
  host::IgnoreWriteSignals();
  host::RegisterMediaServices();
  return KadroMain(argc, argv);
}
