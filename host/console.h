// The console as this host has it. Ctrl-C, a closed terminal and a request
// to end (SIGINT, SIGHUP, SIGTERM) reach the handlers set with
// SetConsoleCtrlHandler as console events, on a thread of the host's own, as
// on the platform; when no handler takes one, the process ends by its
// signal. Writes to a closed pipe or past the file-size limit fail as writes
// do on the platform, instead of ending the process.
#pragma once

#include <cstdio>

#include "host/com_base.h"

typedef BOOL (*PHANDLER_ROUTINE)(DWORD dwCtrlType);

constexpr DWORD CTRL_C_EVENT = 0;         // SIGINT
constexpr DWORD CTRL_CLOSE_EVENT = 2;     // SIGHUP
constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;  // SIGTERM

// FALSE with ERROR_NOT_ENOUGH_MEMORY when the thread that answers events
// could not start (no event would reach a handler then), or with the error
// of the pipe that feeds it. Handlers are called newest first until one
// returns TRUE. Unlike the
// platform, a close or shutdown event that a handler took does not end the
// process when the handler returns. A signal that the process inherited as
// ignored (nohup, a background job of a script) stays ignored. A signal
// that comes while the previous event is still with the handlers ends the
// process at once.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);

namespace host {

// Waits (2 s at most) until the handlers have answered every event that has
// come: a signal that came just before the job ended counts.
void AnswerPendingConsoleEvents();

// SIGPIPE and SIGXFSZ ignored: such writes fail with EPIPE and EFBIG.
void IgnoreWriteSignals();

// What libraries write to standard error themselves (x264 of a failed
// allocation) goes to the null device from now on; Kadro's own lines for
// standard error go to ErrorOutput(), the standard error it started with.
void SilenceStandardError();
std::FILE* ErrorOutput();

// Ends the process by the signal behind a console event, as if no handler
// had taken it: the shell sees 128 + the signal's number.
[[noreturn]] void EndProcessByConsoleEvent(DWORD dwCtrlType);

}  // namespace host
