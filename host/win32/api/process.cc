/*
 * Identifies processes by id and start time, and wraps a memory probe and the cancelling of
 * blocking I/O. The start time tells a process from a later one that was given the same id.
 */
#include "host/win32/api/process.h"

#include <windows.h>

namespace win32 {

uint32_t ProcessId() { return GetCurrentProcessId(); }

uint64_t ProcessStart(uint32_t id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  // 0 stands for a start time that could not be read.
  if (process == nullptr) return 0;
  FILETIME created, exited, kernel, user;
  uint64_t start = 0;
  if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    start = (uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
  }
  CloseHandle(process);
  return start;
}

bool ProcessMayRun(uint32_t id, uint64_t start) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  // ERROR_INVALID_PARAMETER means that no process has this id. Other errors, such as a refused
  // access, leave it possibly running.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  FILETIME created, exited, kernel, user;
  // Stays true when a query fails: only an exit code or a different start time proves the process
  // gone.
  bool runs = true;
  if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) runs = false;
  if (runs && GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    runs = ((uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime) == start;
  }
  CloseHandle(process);
  return runs;
}

bool CanCommitMemory(size_t bytes) {
  void* spare = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (spare == nullptr) return false;
  VirtualFree(spare, 0, MEM_RELEASE);
  return true;
}

void CancelBlockingCall(void* thread) { CancelSynchronousIo(static_cast<HANDLE>(thread)); }

}  // namespace win32
