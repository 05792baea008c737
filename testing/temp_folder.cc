/*
 * Gives a test its own uniquely named folder and helpers to fill, list and read it. Failures to
 * make the folder or write a file are reported as test failures, not thrown.
 */
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kadro_test {

TempFolder::TempFolder() {
  const char* root = std::getenv("TMPDIR");
  std::string model = std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/kadro-test.XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(model.begin(), model.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch folder from " << model;
  // An absolute path stays right if the test changes its working directory.
  path_ = std::filesystem::absolute(name.data()).string();
}

TempFolder::~TempFolder() {
  // With an error code, remove_all reports failure without throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Path(const std::string& name) const { return path_ + "/" + name; }

void TempFolder::MakeFile(const std::string& name, const std::string& content) const {
  const std::filesystem::path file = Path(name);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) ADD_FAILURE() << "cannot write " << file;
}

void TempFolder::MakeFolder(const std::string& name) const { std::filesystem::create_directories(Path(name)); }

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  // Directory iteration has no specified order; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace kadro_test
