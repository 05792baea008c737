/*
 * Counts leases by a file's device and inode rather than by its path, so a second path or a hard
 * link to the same file finds the same count. The constructor adds one, the destructor takes one
 * away and the query only looks, each under the one mutex.
 */
#include "host/posix/reading_lease.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>

namespace host {
namespace {

using FileId = std::pair<dev_t, ino_t>;

std::mutex leasesLock;
std::map<FileId, int>& Leases() {
  static std::map<FileId, int> leases;
  return leases;
}

}  // namespace

ReadingLease::ReadingLease(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return;
  held_ = true;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  std::lock_guard<std::mutex> hold(leasesLock);
  ++Leases()[FileId(device_, inode_)];
}

ReadingLease::~ReadingLease() {
  if (!held_) return;
  std::lock_guard<std::mutex> hold(leasesLock);
  auto it = Leases().find(FileId(device_, inode_));
  // The entry goes with the last lease, because IsHeldForReading tests for its presence, not its
  // count.
  if (it != Leases().end() && --it->second == 0) Leases().erase(it);
}

bool IsHeldForReading(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  std::lock_guard<std::mutex> hold(leasesLock);
  return Leases().count(FileId(info.st_dev, info.st_ino)) != 0;
}

}  // namespace host
