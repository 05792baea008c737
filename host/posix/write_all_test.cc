/*
 * Runs WriteAll against real descriptors: files that are read back, a device that is always full,
 * a file opened only for reading, and a pipe filled beforehand so that a signal lands in a blocked
 * write. Together the tests cover the returned errno, the count of bytes and the bytes that
 * arrived.
 */
#include "host/posix/write_all.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "host/posix/file_descriptor.h"
#include "testing/temp_folder.h"

namespace {

using host::FileDescriptor;
using host::WriteAll;

std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  // The i / 251 term keeps pieces from looking alike: i * 7 alone repeats every 256 bytes, which
  // divides kWritePiece. With it, byte 0 is 0 and byte 1048576 is 81, so a piece sent twice or out
  // of place shows.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

TEST(WriteAllTest, WritesEveryByteInOrderWhateverTheSize) {
  kadro_test::TempFolder folder;
  // Nothing to write, less than a piece, exactly one, and a size that takes at least three writes.
  for (const size_t size : {size_t{0}, size_t{1}, host::kWritePiece, 2 * host::kWritePiece + 7}) {
    const std::string path = folder.Path("out" + std::to_string(size));
    const FileDescriptor file = FileDescriptor::Open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_TRUE(file.Valid());
    const std::string bytes = Bytes(size);
    // Starts at 1, so that size 0 passes only if WriteAll stores the count itself.
    size_t written = 1;
    EXPECT_EQ(WriteAll(file.get(), bytes.data(), bytes.size(), &written), 0) << size;
    EXPECT_EQ(written, size);
    EXPECT_TRUE(kadro_test::ReadFileBytes(path) == bytes) << size;
  }
}

TEST(WriteAllTest, SaysWhyAWriteFailedAndHowMuchWentOut) {
  const FileDescriptor full = FileDescriptor::Open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_TRUE(full.Valid());
  size_t written = 1;
  EXPECT_EQ(WriteAll(full.get(), "x", 1, &written), ENOSPC);
  EXPECT_EQ(written, 0u);

  kadro_test::TempFolder folder;
  folder.MakeFile("read", "abc");
  const FileDescriptor reading = FileDescriptor::Open(folder.Path("read").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(WriteAll(reading.get(), "x", 1), EBADF);
  EXPECT_EQ(kadro_test::ReadFileBytes(folder.Path("read")), "abc");
}

void Ignore(int) {}

// A write blocked on a full pipe, interrupted by a signal whose handler
// doesn't restart calls, goes on once the reader drains the pipe.
TEST(WriteAllTest, GoesOnAfterASignalInterruptsAWrite) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  FileDescriptor reader(ends[0]);
  FileDescriptor writer(ends[1]);
  // One byte at a time until the non-blocking write fails, so that no room is left and `filled` is
  // what the reader must skip.
  size_t filled = 0;
  while (write(writer.get(), "f", 1) == 1) ++filled;
  // Blocking again, or WriteAll would return EAGAIN from the full pipe instead of waiting in
  // write().
  ASSERT_EQ(fcntl(writer.get(), F_SETFL, 0), 0);
  ASSERT_EQ(fcntl(reader.get(), F_SETFL, 0), 0);

  struct sigaction action = {};
  struct sigaction old = {};
  action.sa_handler = Ignore;  // without SA_RESTART
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  // The signal has to reach this thread; one sent to the process could land in the draining
  // thread.
  const pthread_t writing = pthread_self();
  const std::string bytes = Bytes(3 * 4096);
  std::string read;
  // The first pause gives the write time to block. The second keeps the pipe full after the
  // signal, so the write is interrupted before it has moved a byte.
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(writing, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char buffer[4096];
    while (read.size() < filled + bytes.size()) {
      const ssize_t n = ::read(reader.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      read.append(buffer, static_cast<size_t>(n));
    }
  });
  size_t written = 0;
  const int error = WriteAll(writer.get(), bytes.data(), bytes.size(), &written);
  writer.Close();  // the reader's end of file, whatever was written
  drain.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(written, bytes.size());
  EXPECT_EQ(read.size(), filled + bytes.size()) << filled;
  EXPECT_TRUE(read.substr(filled) == bytes);
}

}  // namespace
