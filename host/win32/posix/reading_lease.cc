// Leases on Windows: files are told apart by their volume and index there.
#include "host/posix/reading_lease.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "host/win32/api/files.h"

namespace host {
namespace {

using FileId = std::pair<uint64_t, uint64_t>;

std::mutex leasesLock;
std::map<FileId, int>& Leases() {
  static std::map<FileId, int> leases;
  return leases;
}
// Each lease's file: its own members are the Linux identity's types.
std::map<const ReadingLease*, FileId>& Held() {
  static std::map<const ReadingLease*, FileId> held;
  return held;
}

}  // namespace

ReadingLease::ReadingLease(const std::string& path) {
  FileId id;
  if (!win32::IdentityOf(path, &id.first, &id.second)) return;
  held_ = true;
  std::lock_guard<std::mutex> hold(leasesLock);
  ++Leases()[id];
  Held()[this] = id;
}

ReadingLease::~ReadingLease() {
  if (!held_) return;
  std::lock_guard<std::mutex> hold(leasesLock);
  const auto mine = Held().find(this);
  if (mine == Held().end()) return;
  auto it = Leases().find(mine->second);
  if (it != Leases().end() && --it->second == 0) Leases().erase(it);
  Held().erase(mine);
}

bool IsHeldForReading(const std::string& path) {
  FileId id;
  if (!win32::IdentityOf(path, &id.first, &id.second)) return false;
  std::lock_guard<std::mutex> hold(leasesLock);
  return Leases().count(id) != 0;
}

}  // namespace host
