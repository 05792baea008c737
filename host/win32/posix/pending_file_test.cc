// Pending files on Windows: the same promises as on Linux, kept with a
// temporary name in the file's folder and MoveFileExW.
#include "host/posix/pending_file.h"

#include <gtest/gtest.h>
#include <io.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/posix/file_access.h"
#include "host/posix/reading_lease.h"
#include "testing/temp_folder.h"

namespace host {
namespace {

using kadro_test::ReadFileBytes;
using Names = std::vector<std::string>;

// Bytes go in at the descriptor's position, so a second call appends. A failed ASSERT here leaves
// only this helper, and the test goes on.
void Write(const PendingFile& file, const std::string& bytes) {
  ASSERT_EQ(_write(file.Descriptor(), bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
}

TEST(PendingFileTest, TakesItsNameWhenPublishedAndNotBefore) {
  kadro_test::TempFolder folder;
  folder.MakeFile("out.avi", "old");
  std::unique_ptr<PendingFile> file;
  ASSERT_EQ(PendingFile::Create(folder.Path("out.avi"), &file), 0);
  Write(*file, "media then index");
  EXPECT_EQ(ReadFileBytes(folder.Path("out.avi")), "old");
  // The two are the old "out.avi" and the temporary beside it.
  EXPECT_EQ(folder.Names().size(), 2u) << "the temporary file is in the same folder";
  // A muxer that moves its index to the front reads its own output back.
  char bytes[5] = {};
  // In "media then index" the four bytes from offset 6 are "then"; the fifth byte of the array
  // stays zero and ends the string.
  ASSERT_EQ(ReadAt(file->Descriptor(), bytes, 4, 6), 4);
  EXPECT_STREQ(bytes, "then");
  // Lands after "index" only if ReadAt left the write position alone, which the final contents
  // check.
  Write(*file, "!");
  EXPECT_EQ(file->Publish(), 0);
  EXPECT_EQ(file->Descriptor(), -1);
  EXPECT_EQ(ReadFileBytes(folder.Path("out.avi")), "media then index!");
  EXPECT_EQ(folder.Names(), Names{"out.avi"});
}

TEST(PendingFileTest, ADroppedFileLeavesNothingAndWhatHadTheNameKeepsIt) {
  kadro_test::TempFolder folder;
  folder.MakeFile("out.avi", "old");
  {
    // Leaving this scope without Publish runs the destructor, whose Drop closes and removes the
    // temporary.
    std::unique_ptr<PendingFile> file;
    ASSERT_EQ(PendingFile::Create(folder.Path("out.avi"), &file), 0);
    Write(*file, "cut short");
  }
  EXPECT_EQ(folder.Names(), Names{"out.avi"});
  EXPECT_EQ(ReadFileBytes(folder.Path("out.avi")), "old");
}

TEST(PendingFileTest, RefusesWhatCantTakeTheFile) {
  kadro_test::TempFolder folder;
  folder.MakeFolder("folder.avi");
  folder.MakeFile("clip.avi", "video");
  // Held to the end of the test, so the lease is in force while Create looks at the file's
  // identity.
  ReadingLease reading(folder.Path("clip.avi"));
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {folder.Path("folder.avi"), EISDIR},
      {folder.Path("clip.avi"), ETXTBSY},
      {folder.Path("missing/out.avi"), ENOENT},
  };
  // The folder and the leased file are refused from their attributes and lease, before a temporary
  // is made. The missing folder fails only when the temporary is opened in it, and that error
  // isn't retried as EEXIST is.
  for (const auto& c : cases) {
    std::unique_ptr<PendingFile> file;
    EXPECT_EQ(PendingFile::Create(c.name, &file), c.error) << c.name;
    EXPECT_EQ(file, nullptr) << c.name;
  }
  EXPECT_EQ(folder.Names(), (Names{"clip.avi", "folder.avi"}));
  EXPECT_EQ(ReadFileBytes(folder.Path("clip.avi")), "video");
}

// The null device is written in place and keeps nothing.
TEST(PendingFileTest, WritesTheNullDeviceInPlace) {
  std::unique_ptr<PendingFile> file;
  // Create spots the device before it looks at the folder, so there is no temporary to move and
  // Publish only closes the descriptor.
  ASSERT_EQ(PendingFile::Create("NUL", &file), 0);
  Write(*file, "nothing kept");
  EXPECT_EQ(file->Publish(), 0);
}

}  // namespace
}  // namespace host
