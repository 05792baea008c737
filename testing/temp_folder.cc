#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace kadro_test {

#ifdef _WIN32
namespace {

// On Windows GoogleTest runs a death test again in a new process, from the
// test's start, and that process must meet the scratch folders of the one
// that waits for it: a folder is named by the run (which the processes
// that the first starts find in their environment), the test and its
// number in the test, and a death test's process takes its parent's.
std::string RunFolderName(bool* inherited) {
  const char* run = std::getenv("KADRO_TEST_RUN");
  *inherited = run != nullptr;
  if (run == nullptr) {
    std::random_device seed;
    _putenv_s("KADRO_TEST_RUN", std::to_string(std::mt19937_64(seed())() % 1000000000).c_str());
    run = std::getenv("KADRO_TEST_RUN");
  }
  static std::string test;
  static int made = 0;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info == nullptr ? "shared" : std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  }
  if (name != test) made = 0;
  test = name;
  return "kadro-test." + std::string(run) + "." + name + "." + std::to_string(++made);
}

}  // namespace

TempFolder::TempFolder() {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::temp_directory_path(error);
  bool inherited = false;
  const std::filesystem::path folder = root / RunFolderName(&inherited);
  if (std::filesystem::create_directory(folder, error) || (inherited && std::filesystem::is_directory(folder))) {
    // With "/" between folders, as Kadro writes names.
    path_ = std::filesystem::absolute(folder).generic_string();
    return;
  }
  ADD_FAILURE() << "cannot make a scratch folder " << folder;
}
#else
// A new folder of a random name under the system's scratch folder ($TMPDIR
// or /tmp), as mkdtemp makes one.
TempFolder::TempFolder() {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::temp_directory_path(error);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int tries = 0; tries < 100; ++tries) {
    const std::filesystem::path folder = root / ("kadro-test." + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(folder, error)) {
      path_ = std::filesystem::absolute(folder).generic_string();
      return;
    }
  }
  ADD_FAILURE() << "cannot make a scratch folder in " << root;
}
#endif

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
