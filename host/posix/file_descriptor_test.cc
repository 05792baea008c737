/*
 * Checks who closes a descriptor after scope end, move, assignment, Close and Release, by asking
 * the system whether the number is still open.
 */
#include "host/posix/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

#include "testing/temp_folder.h"

namespace {

using host::FileDescriptor;

// F_GETFD fails on a number that is not open and changes nothing on one that is.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptorTest, ClosesWhatItHoldsOnceAndNothingItHandedOver) {
  kadro_test::TempFolder folder;
  folder.MakeFile("a");
  const std::string path = folder.Path("a");

  int fd = -1;
  {
    const FileDescriptor file = FileDescriptor::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(file.Valid());
    fd = file.get();
    EXPECT_TRUE(IsOpen(fd));
  }
  EXPECT_FALSE(IsOpen(fd));

  FileDescriptor first = FileDescriptor::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  fd = first.get();
  FileDescriptor second = std::move(first);
  EXPECT_FALSE(first.Valid());
  EXPECT_EQ(second.get(), fd);
  // Taking another over closes the one held.
  FileDescriptor third = FileDescriptor::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int other = third.get();
  second = std::move(third);
  // Assignment closed the old descriptor at once, not at the end of the scope.
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_TRUE(IsOpen(other));
  EXPECT_EQ(second.Close(), 0);
  EXPECT_FALSE(IsOpen(other));
  EXPECT_FALSE(second.Valid());
  // Nothing is held any more, so this is no error.
  EXPECT_EQ(second.Close(), 0);

  {
    FileDescriptor handed = FileDescriptor::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
    fd = handed.Release();
    EXPECT_FALSE(handed.Valid());
  }
  EXPECT_TRUE(IsOpen(fd));
  // The temporary takes the released number over and closes it.
  EXPECT_EQ(FileDescriptor(fd).Close(), 0);
  EXPECT_FALSE(IsOpen(fd));
}

}  // namespace
