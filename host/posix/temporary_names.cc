#include "host/posix/temporary_names.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace host {
namespace {

constexpr char kPrefix[] = ".kadro-";
constexpr char kSuffix[] = ".tmp";

// The start time of process `pid` in clock ticks after boot, field 22 of
// its stat line; empty when there is no such process (or no /proc).
std::string StartTimeOf(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::string();
  // The command name (field 2) is in parentheses and may hold anything.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::string();
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int n = 3; n <= 22 && fields >> field; ++n) {
    if (n == 22) return field;
  }
  return std::string();
}

const std::string& OwnStartTime() {
  static const std::string start = [] {
    const std::string own = StartTimeOf(std::to_string(getpid()));
    return own.empty() ? std::string("0") : own;
  }();
  return start;
}

// Slots that a signal handler reads: a name is written while its slot is
// kWriting, and read only while it is kInUse.
constexpr int kFree = 0, kWriting = 1, kInUse = 2;
constexpr int kSlots = 128;
struct Slot {
  std::atomic<int> state{kFree};
  char name[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");
Slot slots[kSlots];

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string NewTemporaryName(const std::string& folder) {
  static std::atomic<unsigned long> next{0};
  return folder + kPrefix + std::to_string(getpid()) + "-" + OwnStartTime() + "-" + std::to_string(next++) + kSuffix;
}

bool RegisterTemporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return false;
  for (Slot& slot : slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kWriting)) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(kInUse);
    return true;
  }
  return false;
}

void UnregisterTemporary(const std::string& name) {
  for (Slot& slot : slots) {
    if (slot.state.load() == kInUse && name == slot.name) {
      slot.state.store(kFree);
      return;
    }
  }
}

void RemoveTemporariesInUse() {
  const int savedErrno = errno;
  for (Slot& slot : slots) {
    if (slot.state.load() == kInUse) unlink(slot.name);
  }
  errno = savedErrno;
}

void RemoveStaleTemporaries(const std::string& folder) {
  static std::mutex lock;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!swept.insert(folder).second) return;
  }
  // Without /proc no process can be told gone.
  if (StartTimeOf("self").empty()) return;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  const size_t prefix = sizeof kPrefix - 1;
  const size_t suffix = sizeof kSuffix - 1;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
      continue;
    }
    // <pid>-<start>-<n>
    std::istringstream parts(name.substr(prefix, name.size() - prefix - suffix));
    std::string pid, start, number;
    if (!std::getline(parts, pid, '-') || !std::getline(parts, start, '-') || !std::getline(parts, number) ||
        !AllDigits(pid) || !AllDigits(start) || !AllDigits(number)) {
      continue;
    }
    // Gone: no process of that id, or another one started since.
    const pid_t id = static_cast<pid_t>(std::stol(pid));
    const bool none = kill(id, 0) != 0 && errno == ESRCH;
    const std::string started = none ? std::string() : StartTimeOf(pid);
    if (none || (!started.empty() && started != start)) unlink((folder + name).c_str());
  }
  closedir(dir);
}

}  // namespace host
