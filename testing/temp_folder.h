// A scratch folder for one test, removed with all it holds afterwards.
#pragma once

#include <string>
#include <vector>

namespace kadro_test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's absolute path, without a trailing "/".
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Path(const std::string& name) const;
  // Makes a file (empty unless given content) or a folder inside, with the
  // folders on the way.
  void MakeFile(const std::string& name, const std::string& content = "") const;
  void MakeFolder(const std::string& name) const;
  // The names of what the folder holds, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// The whole content of a file, or "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace kadro_test
