// FFmpeg's errors as HRESULTs: memory and threads that ran out are said as
// memory however the libraries say it, and -1 is never a permission.
#include "platform/ffmpeg/av_error.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "host/host_error.h"
#include "media/media_types.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace {

using platform::HResultFromAVError;

const struct {
  int error;
  HRESULT spare;      // with memory to spare
  HRESULT exhausted;  // with none
} kCases[] = {
    {AVERROR(ENOMEM), E_OUTOFMEMORY, E_OUTOFMEMORY},
    // A thread that could not start.
    {AVERROR(EAGAIN), E_OUTOFMEMORY, E_OUTOFMEMORY},
    // libavcodec's "return -1" of any failure, a failed allocation among them.
    {AVERROR(EPERM), E_FAIL, E_OUTOFMEMORY},
    {AVERROR_EXTERNAL, E_FAIL, E_OUTOFMEMORY},
    {AVERROR_UNKNOWN, E_FAIL, E_OUTOFMEMORY},
    {AVERROR(EINVAL), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), E_OUTOFMEMORY},
    // Definite answers stay what they are.
    {AVERROR_INVALIDDATA, VFW_E_INVALID_FILE_FORMAT, VFW_E_INVALID_FILE_FORMAT},
    {AVERROR(EMFILE), HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES)},
    {AVERROR(ENOSPC), HRESULT_FROM_WIN32(ERROR_DISK_FULL), HRESULT_FROM_WIN32(ERROR_DISK_FULL)},
};

TEST(AvErrorTest, MemoryAndThreadsThatRanOutAreSaidAsMemory) {
  for (const auto& c : kCases) EXPECT_EQ(HResultFromAVError(c.error), c.spare) << c.error;
  EXPECT_EQ(platform::CheckMemoryToSpare(), S_OK);
#ifndef _WIN32
  // With the address space full (in a child, which may lower its limit
  // below what it uses).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit full{0, 0};
    if (setrlimit(RLIMIT_AS, &full) != 0 || platform::CheckMemoryToSpare() != E_OUTOFMEMORY) _exit(2);
    for (const auto& c : kCases) {
      if (HResultFromAVError(c.error) != c.exhausted) _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif  // Windows has no limit of the address space that a test can set.
}

}  // namespace
