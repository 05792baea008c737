#include "host/posix/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "host/posix/file_descriptor.h"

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

// A number of decimal digits alone that fits in a T, as the parts of a
// name that this program makes do.
template <class T>
bool IsNumber(const std::string& text) {
  T value;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && error == std::errc() && at == end;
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

bool HoldTemporary(int fd) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  while (fcntl(fd, F_OFD_SETLKW, &whole) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

namespace {

// True for a name this program may have made: ".kadro-<pid>-<start>-<n>.tmp"
// of numbers in their types' ranges.
bool IsTemporaryName(const std::string& name) {
  const size_t prefix = sizeof kPrefix - 1;
  const size_t suffix = sizeof kSuffix - 1;
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
    return false;
  }
  std::istringstream parts(name.substr(prefix, name.size() - prefix - suffix));
  std::string pid, start, number;
  return std::getline(parts, pid, '-') && std::getline(parts, start, '-') && std::getline(parts, number) &&
         IsNumber<pid_t>(pid) && IsNumber<unsigned long long>(start) && IsNumber<unsigned long>(number);
}

// Removes `path` if it is a plain file of this user's that no run holds:
// one that can be locked here, and that still has that name once locked.
// A run that made the file and waits for its own lock meanwhile finds it
// unlinked once it has the lock, and makes another.
void RemoveIfUnheld(const std::string& path) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != geteuid()) return;
  const FileDescriptor fd = FileDescriptor::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (!fd.Valid()) return;
  struct flock whole = {};
  whole.l_type = F_RDLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd.get(), F_OFD_SETLK, &whole) != 0) return;
  struct stat opened, again;
  if (fstat(fd.get(), &opened) != 0 || lstat(path.c_str(), &again) != 0 || opened.st_dev != again.st_dev ||
      opened.st_ino != again.st_ino) {
    return;
  }
  unlink(path.c_str());
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder) {
  static std::mutex lock;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!swept.insert(folder).second) return;
  }
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (IsTemporaryName(name)) RemoveIfUnheld(folder + name);
  }
  closedir(dir);
}

}  // namespace host
