#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace kadro_test {

// A new folder of a random name under the system's scratch folder ($TMPDIR
// or /tmp on Linux, %TEMP% on Windows), as mkdtemp makes one.
TempFolder::TempFolder() {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::temp_directory_path(error);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int tries = 0; tries < 100; ++tries) {
    const std::filesystem::path folder = root / ("kadro-test." + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(folder, error)) {
      // With "/" between folders on Windows too, as Kadro writes names.
      path_ = std::filesystem::absolute(folder).generic_string();
      return;
    }
  }
  ADD_FAILURE() << "cannot make a scratch folder in " << root;
}

TempFolder::~TempFolder() {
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
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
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
