// Temporary names on Windows: ".kadro-<pid>-<start>-<n>.tmp", as on Linux,
// with the process's start time as the system keeps it.
#include "host/posix/temporary_names.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/win32/api/files.h"
#include "host/win32/api/process.h"

namespace host {
namespace {

std::mutex namesLock;
std::set<std::string>& InUse() {
  static auto* names = new std::set<std::string>;
  return *names;
}

uint64_t OwnStart() {
  static const uint64_t start = win32::ProcessStart(win32::ProcessId());
  return start;
}

// The process a temporary name is of: false for a name that is none.
bool OwnerOf(const std::string& name, unsigned long* id, unsigned long long* start) {
  unsigned long number = 0;
  int consumed = 0;
  return std::sscanf(name.c_str(), ".kadro-%lu-%llu-%lu.tmp%n", id, start, &number, &consumed) == 3 &&
         static_cast<size_t>(consumed) == name.size();
}

}  // namespace

std::string NewTemporaryName(const std::string& folder) {
  static std::atomic<unsigned long> next{0};
  return folder + ".kadro-" + std::to_string(win32::ProcessId()) + "-" + std::to_string(OwnStart()) + "-" +
         std::to_string(next.fetch_add(1)) + ".tmp";
}

bool RegisterTemporary(const std::string& name) {
  std::lock_guard<std::mutex> hold(namesLock);
  InUse().insert(name);
  return true;
}

void UnregisterTemporary(const std::string& name) {
  std::lock_guard<std::mutex> hold(namesLock);
  InUse().erase(name);
}

// Called on the console's thread, never from a signal: it may lock.
void RemoveTemporariesInUse() {
  std::lock_guard<std::mutex> hold(namesLock);
  for (const std::string& name : InUse()) win32::RemoveFile(name);
}

void RemoveStaleTemporaries(const std::string& folder) {
  static std::mutex doneLock;
  static std::set<std::string> done;
  {
    std::lock_guard<std::mutex> hold(doneLock);
    if (!done.insert(folder).second) return;
  }
  std::vector<win32::FolderEntry> entries;
  if (!win32::ListFolder(folder.empty() ? std::string(".") : folder, &entries)) return;
  for (const win32::FolderEntry& entry : entries) {
    unsigned long id = 0;
    unsigned long long start = 0;
    if (entry.folder || !OwnerOf(entry.name, &id, &start)) continue;
    if (!win32::ProcessMayRun(static_cast<uint32_t>(id), start)) win32::RemoveFile(folder + entry.name);
  }
}

}  // namespace host
