/*
 * Runs the file calls on real files, in a temporary folder that each test makes for itself. Before
 * most checks of an error code the last error is set to ERROR_SUCCESS, so that the code found
 * afterwards comes from the call under test. File contents are read back with ReadFileBytes, apart
 * from the calls being tested, to show what a successful call wrote and that a refused one changed
 * nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/file_io.h"
#include "host/host_error.h"
#include "host/posix/reading_lease.h"
#include "testing/temp_folder.h"

namespace {

using kadro_test::ReadFileBytes;

// Empties a file that exists, and shares it with nobody. Failure comes back as
// INVALID_HANDLE_VALUE for the test to check.
HANDLE CreateForWriting(const std::string& name) {
  return CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // After a failed write the count is compared with itself, so this checks the count of successful
  // writes only.
  EXPECT_EQ(written, ok ? bytes.size() : written);
  return ok == TRUE && written == bytes.size();
}

TEST(FileIoTest, CreateAlwaysCreatesOrTruncates) {
  kadro_test::TempFolder folder;
  folder.MakeFolder("shots");
  // Two spellings of one file: it is written through the backslash and read through the slash.
  // Were the backslash kept, Linux would make a file with the backslash in its name, directly in
  // the folder.
  const std::string name = folder.Path("shots\\frame.bmp");
  const std::string path = folder.Path("shots/frame.bmp");

  HANDLE file = CreateForWriting(name);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The length is given because the text holds a zero byte: 4 bytes up to \x01 and 20 of words
  // make 24. Without it the string would end after "BM".
  EXPECT_TRUE(WriteAll(file, std::string("BM\0\x01longer first content", 24)));
  EXPECT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(ReadFileBytes(path), std::string("BM\0\x01longer first content", 24));

  // The second content is shorter on purpose: without truncation, 19 bytes of the first would
  // still follow "short".
  file = CreateForWriting(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteAll(file, "short"));
  // Writing no bytes succeeds with a count of 0 and leaves the content as it was.
  EXPECT_TRUE(WriteAll(file, ""));
  EXPECT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(ReadFileBytes(path), "short");

  EXPECT_EQ(DeleteFileA(name.c_str()), TRUE);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FileIoTest, AFileHeldForReadingIsNeitherWrittenNorTakenWhole) {
  kadro_test::TempFolder folder;
  const std::string path = folder.Path("clip.mkv");
  HANDLE file = CreateForWriting(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteAll(file, "video"));
  EXPECT_EQ(CloseHandle(file), TRUE);
  {
    // The lease names the file as "./clip.mkv" and the calls below do not, so comparing the names
    // as text would not find it.
    host::ReadingLease lease(folder.Path("./clip.mkv"));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateForWriting(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Refused although it only reads: share mode 0 would keep other readers out.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    // The refused CREATE_ALWAYS must not have emptied the file on its way to failing.
    EXPECT_EQ(ReadFileBytes(path), "video");

    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CloseHandle(reader), TRUE);
  }
  // The lease ended with the block above, so the same call now succeeds and, being CREATE_ALWAYS,
  // leaves the file empty.
  file = CreateForWriting(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(ReadFileBytes(path), "");
}

// A file's handle and a folder's (its file system's, as a volume's) are
// flushed; anything else is no handle to flush.
TEST(FileIoTest, FlushFileBuffersTakesAFileOrAFolder) {
  kadro_test::TempFolder folder;
  HANDLE file = CreateForWriting(folder.Path("frame.bmp"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteAll(file, "abc"));
  EXPECT_EQ(FlushFileBuffers(file), TRUE);
  EXPECT_EQ(CloseHandle(file), TRUE);
  // Opened for reading, as POSIX refuses to open a folder for writing.
  HANDLE shots = CreateFileA(folder.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(shots, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FlushFileBuffers(shots), TRUE);
  EXPECT_EQ(CloseHandle(shots), TRUE);
  SetLastError(ERROR_SUCCESS);
  // -1 fails the range check in FlushFileBuffers, so the error is the handle's and not one
  // translated from errno.
  EXPECT_EQ(FlushFileBuffers(INVALID_HANDLE_VALUE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileIoTest, FailuresReturnFalseWithTheLastError) {
  kadro_test::TempFolder folder;
  SetLastError(ERROR_SUCCESS);
  // On Linux this open and the next both fail with ENOENT. Creating a file turns it into
  // ERROR_PATH_NOT_FOUND, while opening an existing one gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateForWriting(folder.Path("missing/frame.bmp")), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CreateFileA(folder.Path("missing.bmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(DeleteFileA(folder.Path("missing.bmp").c_str()), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesA(folder.Path("missing.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(folder.Path("missing/frame.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(folder.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  folder.MakeFile("there.bmp");
  EXPECT_EQ(GetFileAttributesA(folder.Path("there.bmp").c_str()), FILE_ATTRIBUTE_NORMAL);
  // What stands in the way of a file of its name: a device (Linux's), and
  // a file the user may not write (root may write any on Linux; on Windows
  // a read-only file is read-only to all).
#ifdef _WIN32
  const bool writesAny = false;
#else
  EXPECT_EQ(GetFileAttributesA("/dev/null"), FILE_ATTRIBUTE_DEVICE);
  // Root passes the access check even on mode 0444, so the attribute expected below depends on who
  // runs the test.
  const bool writesAny = geteuid() == 0;
#endif
  ASSERT_EQ(chmod(folder.Path("there.bmp").c_str(), 0444), 0);
  EXPECT_EQ(GetFileAttributesA(folder.Path("there.bmp").c_str()),
            writesAny ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY);

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CloseHandle(INVALID_HANDLE_VALUE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A device that is always full: the write fails as a full disk does.
  HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  SetLastError(ERROR_SUCCESS);
  // Starts at 7 so that the 0 found below proves that the failed call set the count.
  DWORD written = 7;
  EXPECT_EQ(WriteFile(full, "x", 1, &written, nullptr), FALSE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(CloseHandle(full), TRUE);

  // A handle opened for reading only takes no writes.
  folder.MakeFile("read.bmp", "abc");
  HANDLE reading = CreateFileA(folder.Path("read.bmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reading, INVALID_HANDLE_VALUE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WriteFile(reading, "x", 1, &written, nullptr), FALSE);
  // Which error it is stays open here; the test asks only that one was set.
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(CloseHandle(reading), TRUE);
  EXPECT_EQ(ReadFileBytes(folder.Path("read.bmp")), "abc");
}

TEST(FileIoTest, MoveFileExReplacesOnlyAPlainFileNobodyReads) {
  kadro_test::TempFolder folder;
  folder.MakeFile("new.bmp", "new");
  folder.MakeFile("old.bmp", "old");
  EXPECT_EQ(MoveFileExA(folder.Path("new.bmp").c_str(), folder.Path("old.bmp").c_str(), MOVEFILE_REPLACE_EXISTING),
            TRUE);
  // Only the new name is left: the file was moved, not copied.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.bmp"});
  EXPECT_EQ(ReadFileBytes(folder.Path("old.bmp")), "new");

  folder.MakeFolder("folder.bmp");
#ifdef _WIN32
  // Windows has no pipes in folders: its device is the null device.
  const std::string device = "NUL";
#else
  // The pipe is never opened, which could block with nobody at its other end; the move only looks
  // at what kind of file it is.
  ASSERT_EQ(mkfifo(folder.Path("pipe.bmp").c_str(), 0666), 0);
  const std::string device = folder.Path("pipe.bmp");
#endif
  folder.MakeFile("clip.mkv", "video");
  // Held to the end of the test, so the row for clip.mkv meets a file that is being read.
  host::ReadingLease reading(folder.Path("clip.mkv"));
  // Each row has one reason to be refused. In the last, nothing has the name other.bmp, so only
  // the flags of 0 can be at fault.
  const struct {
    std::string name;
    DWORD flags;
    DWORD error;
  } refused[] = {
      {folder.Path("folder.bmp"), MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {device, MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {folder.Path("clip.mkv"), MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION},
      {folder.Path("other.bmp"), 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : refused) {
    SetLastError(ERROR_SUCCESS);
    // Each row moves the same old.bmp, which has to survive the refusal before it; a move let
    // through by mistake would also show in the names checked below.
    EXPECT_EQ(MoveFileExA(folder.Path("old.bmp").c_str(), c.name.c_str(), c.flags), FALSE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
#ifdef _WIN32
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"clip.mkv", "folder.bmp", "old.bmp"}));
#else
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"clip.mkv", "folder.bmp", "old.bmp", "pipe.bmp"}));
#endif
  // The file being read keeps its content as well as its name.
  EXPECT_EQ(ReadFileBytes(folder.Path("clip.mkv")), "video");
}

}  // namespace
