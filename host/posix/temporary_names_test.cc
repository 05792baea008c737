// The sweep of temporary files in a shared folder: only this user's files
// of Kadro's own names that no run holds go, whatever process ids their
// names hold (a run in another container or on another machine has ids
// of its own).
#include "host/posix/temporary_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/posix/file_descriptor.h"
#include "testing/temp_folder.h"

namespace host {
namespace {

using Names = std::vector<std::string>;

TEST(StaleTemporaries, OnlyThisUsersFilesOfKadrosNamesThatNoRunHoldsAreRemoved) {
  kadro_test::TempFolder folder;
  enum Kind { kUnheld, kHeld, kFolder, kOtherUsers };
  const struct {
    std::string name;
    Kind kind;
    bool removed;
  } cases[] = {
      {".kadro-1-2-3.tmp", kUnheld, true},
      // Its process id is this one's: ids say nothing of runs elsewhere.
      {".kadro-" + std::to_string(getpid()) + "-1-4.tmp", kUnheld, true},
      {".kadro-5-6-7.tmp", kHeld, false},
      {".kadro-99999999999999999999-1-1.tmp", kUnheld, false},
      {".kadro-x-1-2.tmp", kUnheld, false},
      {".kadro-8.tmp", kUnheld, false},
      {".kadro--1-2-3.tmp", kUnheld, false},
      {".kadro-9-10-11.tmp", kFolder, false},
      {".kadro-12-13-14.tmp", kOtherUsers, false},
  };
  std::vector<FileDescriptor> holds;
  Names left;
  for (const auto& c : cases) {
    const std::string path = folder.Path(c.name);
    if (c.kind == kFolder) {
      folder.MakeFolder(c.name);
    } else {
      folder.MakeFile(c.name);
    }
    if (c.kind == kHeld) {
      holds.push_back(FileDescriptor::Open(path.c_str(), O_RDWR | O_CLOEXEC));
      ASSERT_TRUE(HoldTemporary(holds.back().get()));
    }
    if (c.kind == kOtherUsers && (geteuid() != 0 || chown(path.c_str(), 65534, 65534) != 0)) {
      std::printf("note: not root, another user's file is not tried\n");
      unlink(path.c_str());
      continue;
    }
    if (!c.removed) left.push_back(c.name);
  }
  std::sort(left.begin(), left.end());
  RemoveStaleTemporaries(folder.path() + "/");
  EXPECT_EQ(folder.Names(), left);
}

}  // namespace
}  // namespace host
