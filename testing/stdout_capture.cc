#include "testing/stdout_capture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "testing/temp_folder.h"

namespace kadro_test {

StdoutCapture::StdoutCapture(std::string path) : path_(std::move(path)) {
  // What is still buffered belongs to the output before the capture.
  std::cout.flush();
  std::fflush(stdout);
#ifdef _WIN32
  // Byte for byte, as Kadro writes its own output on Windows.
  const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
#else
  const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
#endif
  if (file < 0) {
    ADD_FAILURE() << "cannot open " << path_;
    return;
  }
  saved_ = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  close(file);
}

StdoutCapture::~StdoutCapture() { Finish(); }

std::string StdoutCapture::Finish() {
  if (saved_ < 0) return ReadFileBytes(path_);
  std::cout.flush();
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  saved_ = -1;
  return ReadFileBytes(path_);
}

std::string StdoutOfExit(int status, const std::string& file, const std::function<void()>& run,
                         const std::string& stderrPattern) {
  EXPECT_EXIT(
      {
        StdoutCapture capture(file);
        run();
      },
#ifdef _WIN32
      // Windows reports the code as the program gave it (-1 for 255).
      [status](int code) { return (code & 0xFF) == status; }, stderrPattern);
#else
      ::testing::ExitedWithCode(status), stderrPattern);
#endif
  return ReadFileBytes(file);
}

}  // namespace kadro_test
