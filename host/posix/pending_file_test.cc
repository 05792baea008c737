/*
 * Checks how a file being written comes by its name: the old content stays until publishing, a
 * dropped file leaves nothing, and unusable names are refused at creation. Each TEST_P runs once
 * per creator function, so both ways of making the file must look the same from outside. A test
 * writes through the descriptor, publishes or drops, then compares the folder's names and bytes.
 * The device test stands apart from the fixture and calls PendingFile::Create alone.
 */
#include "host/posix/pending_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

#include "host/posix/reading_lease.h"
#include "testing/temp_folder.h"

namespace host {
namespace {

using kadro_test::ReadFileBytes;
using Names = std::vector<std::string>;

// A short write counts as a failure as well. ASSERT_EQ leaves only this helper, so the calling
// test still runs on after a failed write.
void Write(const PendingFile& file, const std::string& bytes) {
  ASSERT_EQ(write(file.Descriptor(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

using Creator = int (*)(const std::string&, std::unique_ptr<PendingFile>*);

class PendingFileTest : public testing::TestWithParam<Creator> {
 protected:
  int Create(const std::string& name, std::unique_ptr<PendingFile>* file) {
    return GetParam()(folder_.Path(name), file);
  }
  // GoogleTest makes a new fixture for each test and creator, so no test sees another's files and
  // exact listings of the folder can be compared.
  kadro_test::TempFolder folder_;
};

TEST_P(PendingFileTest, TakesItsNameWhenPublishedAndNotBefore) {
  folder_.MakeFile("out.avi", "old");
  std::unique_ptr<PendingFile> file;
  ASSERT_EQ(Create("out.avi", &file), 0);
  Write(*file, "new and longer");
  EXPECT_EQ(ReadFileBytes(folder_.Path("out.avi")), "old");
  EXPECT_EQ(file->Publish(), 0);
  EXPECT_EQ(file->Descriptor(), -1);
  EXPECT_EQ(ReadFileBytes(folder_.Path("out.avi")), "new and longer");
  // A single name shows that no temporary name is left beside the published one.
  EXPECT_EQ(folder_.Names(), Names{"out.avi"});

  ASSERT_EQ(Create("new.avi", &file), 0);
  Write(*file, "fresh");
  EXPECT_EQ(file->Publish(), 0);
  EXPECT_EQ(ReadFileBytes(folder_.Path("new.avi")), "fresh");
  EXPECT_EQ(folder_.Names(), (Names{"new.avi", "out.avi"}));
}

// A muxer that moves its index to the front reads its own output back.
TEST_P(PendingFileTest, WhatWasWrittenReadsBackBeforeItIsPublished) {
  std::unique_ptr<PendingFile> file;
  ASSERT_EQ(Create("out.mp4", &file), 0);
  Write(*file, "media then index");
  char bytes[5] = {};
  // Offset 6 is just past "media ", so four bytes give "then" and the fifth, zeroed above, ends
  // the string. pread needs a descriptor open for reading too, and leaves the write position
  // alone.
  ASSERT_EQ(pread(file->Descriptor(), bytes, 4, 6), 4) << std::strerror(errno);
  EXPECT_STREQ(bytes, "then");
  EXPECT_EQ(file->Publish(), 0);
}

TEST_P(PendingFileTest, ADroppedFileLeavesNothing) {
  folder_.MakeFile("out.avi", "old");
  std::unique_ptr<PendingFile> file;
  ASSERT_EQ(Create("out.avi", &file), 0);
  Write(*file, "half");
  file->Drop();
  ASSERT_EQ(Create("other.avi", &file), 0);
  Write(*file, "half");
  // Destroying an unpublished file has to do what Drop does: other.avi must not appear in the
  // listing below.
  file.reset();
  EXPECT_EQ(folder_.Names(), Names{"out.avi"});
  EXPECT_EQ(ReadFileBytes(folder_.Path("out.avi")), "old");
}

// The file that a link names is replaced; the link stays.
TEST_P(PendingFileTest, ALinkGoesOnNamingTheFileItNamed) {
  folder_.MakeFile("real/out.avi", "old");
  ASSERT_EQ(symlink("real/out.avi", folder_.Path("link.avi").c_str()), 0);
  std::unique_ptr<PendingFile> file;
  ASSERT_EQ(Create("link.avi", &file), 0);
  Write(*file, "new");
  EXPECT_EQ(file->Publish(), 0);
  struct stat status;
  ASSERT_EQ(lstat(folder_.Path("link.avi").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadFileBytes(folder_.Path("real/out.avi")), "new");
  EXPECT_EQ(folder_.Names(), (Names{"link.avi", "real"}));
}

// In a folder that anyone may write to and only owners remove from (as
// /tmp), a link is followed only when it is the user's own or the
// folder's owner's, whatever the kernel's protected_symlinks says.
TEST_P(PendingFileTest, ALinkInASharedFolderIsFollowedOnlyWhenTheUserOrTheFolderOwnerMadeIt) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other users are made as root";
  constexpr uid_t kFolderOwner = 65533, kOther = 65534;
  const struct {
    const char* folder;
    mode_t mode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"shared1", 01777, 0, true},
      {"shared2", 01777, kFolderOwner, true},
      {"shared3", 01777, kOther, false},
      // Not sticky, or not written by all: the link is as good as its folder.
      {"open", 0777, kOther, true},
      {"sticky", 01755, kOther, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string target = std::string(c.folder) + ".key";
    folder_.MakeFile(target, "secret");
    ASSERT_EQ(chmod(folder_.Path(target).c_str(), 0600), 0);
    folder_.MakeFolder(c.folder);
    const std::string folder = folder_.Path(c.folder);
    ASSERT_EQ(chown(folder.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    const std::string link = std::string(c.folder) + "/out.mp4";
    ASSERT_EQ(symlink(folder_.Path(target).c_str(), folder_.Path(link).c_str()), 0);
    // lchown gives away the link itself; chown would follow it and hand over the target instead.
    ASSERT_EQ(lchown(folder_.Path(link).c_str(), c.linkOwner, c.linkOwner), 0);
    std::unique_ptr<PendingFile> file;
    // For shared3 the link's owner 65534 is neither this user (0) nor the folder's owner (65533),
    // so creation fails with ELOOP and the target keeps "secret".
    ASSERT_EQ(Create(link, &file), c.followed ? 0 : ELOOP);
    if (file != nullptr) {
      Write(*file, "video");
      EXPECT_EQ(file->Publish(), 0);
    }
    EXPECT_EQ(ReadFileBytes(folder_.Path(target)), c.followed ? "video" : "secret");
    struct stat status;
    ASSERT_EQ(stat(folder_.Path(target).c_str(), &status), 0);
    // 07777 cuts off the file type bits. The target's 0600 must survive both outcomes, replaced or
    // refused.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
}

TEST_P(PendingFileTest, AReplacedFileKeepsItsPermissionBits) {
  for (const mode_t mode : {0600, 0640, 0755}) {
    folder_.MakeFile("out.avi", "old");
    ASSERT_EQ(chmod(folder_.Path("out.avi").c_str(), mode), 0);
    std::unique_ptr<PendingFile> file;
    ASSERT_EQ(Create("out.avi", &file), 0);
    Write(*file, "new");
    // The shared-folder test checks the bits after Publish() with its default argument; here they
    // are checked with true.
    EXPECT_EQ(file->Publish(true), 0);
    struct stat status;
    ASSERT_EQ(stat(folder_.Path("out.avi").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(ReadFileBytes(folder_.Path("out.avi")), "new");
  }
}

TEST_P(PendingFileTest, FailsAsOpeningTheNameWould) {
  folder_.MakeFolder("folder.avi");
  folder_.MakeFile("clip.avi", "being read");
  // Made after clip.avi, since a lease holds the file that the path names at that moment, and kept
  // in scope through the checks below.
  ReadingLease reading(folder_.Path("clip.avi"));
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"missing/out.avi", ENOENT},
      {"folder.avi", EISDIR},
      {"clip.avi", ETXTBSY},
      // Longer than the file system's 255 bytes: refused before any byte
      // is written, not when the complete file would take the name.
      {"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"
       "yyyyy"
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"
       "yyyyyyyyy"
       "yyyyyyyyyyyyyyyy.mp4",
       ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    std::unique_ptr<PendingFile> file;
    EXPECT_EQ(Create(c.name, &file), c.error) << c.name;
    EXPECT_EQ(file, nullptr) << c.name;
  }
  // No refused name left anything behind, neither a temporary file nor the folder "missing".
  EXPECT_EQ(folder_.Names(), (Names{"clip.avi", "folder.avi"}));
  EXPECT_EQ(ReadFileBytes(folder_.Path("clip.avi")), "being read");
}

INSTANTIATE_TEST_SUITE_P(Made, PendingFileTest, testing::Values(&PendingFile::Create, &PendingFile::CreateNamed),
                         [](const testing::TestParamInfo<Creator>& info) {
                           return info.param == &PendingFile::Create ? "Unnamed" : "Named";
                         });

// A device is written in place and never removed.
// "Write it nowhere" is the null device, written in place and left as it
// is; any other name that is not a plain file can't hold one.
TEST(PendingFileDeviceTest, OnlyTheNullDeviceIsWrittenInPlace) {
  std::unique_ptr<PendingFile> file;
  ASSERT_EQ(PendingFile::Create("/dev/null", &file), 0);
  Write(*file, "gone");
  file->Drop();
  struct stat status;
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));

  kadro_test::TempFolder folder;
  const std::string fifo = folder.Path("p.avi");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // /dev/full and /dev/zero are character devices like /dev/null, so that kind alone must not be
  // enough to be written in place. The pipe has no reader, so an ordinary open for writing would
  // block here.
  for (const std::string& path : {fifo, std::string("/dev/full"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(PendingFile::Create(path, &file), ESPIPE);
    // In the first round the pointer still held the dropped /dev/null file before the call, so
    // null here shows that a failed Create empties it.
    EXPECT_EQ(file, nullptr);
  }
  ASSERT_EQ(stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
}  // namespace host
