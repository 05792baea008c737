// The console's events (Ctrl-C, Ctrl-Break, a closed console, log-off and
// shutdown), which the system delivers on a thread of its own.
#pragma once

#include <cstdint>

namespace win32 {

// Passes every event to `deliver` (its CTRL_* number), which answers
// whether it took it; false when the system refused the handler.
bool WatchConsoleEvents(bool (*deliver)(uint32_t event));

// Ends the process at once, with the code that the system gives a process
// that a console event ended.
[[noreturn]] void EndProcessAfterConsoleEvent();

// The code a console event ends a process with.
constexpr uint32_t kControlCExit = 0xC000013Au;

}  // namespace win32
