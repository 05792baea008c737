// The image source's sequence rule over a folder's names: the sequence
// starts with the first image, holds each name once, only names of its
// prefix and suffix, and goes up by number.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/editing/sequence_by_number.h"

namespace {

// The names, NUL-separated; the first one is the first image.
std::vector<std::string> Names(const uint8_t* data, size_t size) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      names.emplace_back();
    } else {
      names.back() += static_cast<char>(data[i]);
    }
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> names = Names(data, size);
  const std::vector<std::string> sequence = platform::NumberedSequence(names[0], names);
  if (sequence.empty() || sequence[0] != names[0]) std::abort();
  const std::set<std::string> given(names.begin(), names.end());
  for (const std::string& name : sequence) {
    if (given.count(name) == 0) std::abort();
  }
  if (sequence.size() > names.size()) std::abort();
  return 0;
}
