/*
 * Sets how the whole process treats two write signals.
 */
#include "platform/host/console.h"

#include <signal.h>

namespace host {

void IgnoreWriteSignals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace host
