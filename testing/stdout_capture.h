// Sends the process's standard output (stdio and std::cout both) to a file
// while it lives. Also works inside a death test: the statement starts a
// capture and ends the process, and the test reads the file afterwards.
#pragma once

#include <functional>
#include <string>

namespace kadro_test {

class StdoutCapture {
 public:
  explicit StdoutCapture(std::string path);
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Puts standard output back and returns what was written meanwhile.
  std::string Finish();

 private:
  std::string path_;
  int saved_ = -1;
};

// Runs `run` in a death-test child, expects it to end the process with
// exit status `status` (255 for -1) and what it wrote to standard error to
// match `stderrPattern` (a regular expression; empty matches anything), and
// returns what it wrote to standard output, captured through `file`.
std::string StdoutOfExit(int status, const std::string& file, const std::function<void()>& run,
                         const std::string& stderrPattern = "");

}  // namespace kadro_test
