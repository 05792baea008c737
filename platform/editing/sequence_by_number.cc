/*
 * Turns the path of a first image into the ordered paths of the images that follow it.
 * SequenceByNumber splits off the folder, lists its files and hands their names to
 * NumberedSequence, which works without the disk. There the names that fit the first one's pattern
 * become candidates and are sorted, and the result runs from the first image to the end of that
 * order.
 */
#include "platform/editing/sequence_by_number.h"

#include <algorithm>
#include <string_view>

#include "host/find_file.h"
#include "host/host_error.h"
#include "host/text.h"

namespace platform {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What surrounds a name's last run of digits.
struct NumberedName {
  std::string_view prefix;
  std::string_view suffix;
};

bool SplitAtLastDigits(std::string_view name, NumberedName* split) {
  // The number of p001.jp2 is 001: the extension counts only when the rest
  // of the name has no digits (clip.001).
  const size_t dot = name.rfind('.');
  size_t end = dot == std::string_view::npos ? name.size() : dot;
  while (end > 0 && !IsDigit(name[end - 1])) --end;
  // In clip.001 no digit comes before the dot, so the scan reaches 0 and starts again from the end
  // of the name. In p001.jp2 it stops at 4, which gives the prefix p and the suffix .jp2.
  if (end == 0) end = name.size();
  while (end > 0 && !IsDigit(name[end - 1])) --end;
  if (end == 0) return false;
  size_t begin = end;
  while (begin > 0 && IsDigit(name[begin - 1])) --begin;
  *split = NumberedName{name.substr(0, begin), name.substr(end)};
  return true;
}

// Numbers of any width, compared without converting them.
bool NumberLess(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

struct Candidate {
  std::string name;
  // Where the number sits in the name: a view would not survive sorting.
  size_t numberAt;
  size_t numberSize;
  std::string_view Number() const { return std::string_view(name).substr(numberAt, numberSize); }
};

}  // namespace

std::vector<std::string> NumberedSequence(const std::string& firstName, const std::vector<std::string>& names) {
  NumberedName pattern;
  const bool numbered = SplitAtLastDigits(firstName, &pattern);
  std::vector<Candidate> candidates;
  for (const std::string& name : names) {
    if (!numbered) {
      if (name == firstName) candidates.push_back({name, 0, 0});
      continue;
    }
    const std::string_view view = name;
    // The name must be longer than both parts together, so that they can't overlap and at least
    // one character is left for the number: img.bmp does not fit the pattern of img000.bmp.
    if (view.size() <= pattern.prefix.size() + pattern.suffix.size() || !view.starts_with(pattern.prefix) ||
        !view.ends_with(pattern.suffix))
      continue;
    std::string_view digits =
        view.substr(pattern.prefix.size(), view.size() - pattern.prefix.size() - pattern.suffix.size());
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) continue;
    // 0100 becomes 100, since NumberLess takes the longer number as the larger one. In 000 the
    // search finds nothing, and the limit to the size leaves an empty number, which sorts before
    // the others.
    const size_t zeros = std::min(digits.find_first_not_of('0'), digits.size());
    candidates.push_back({name, pattern.prefix.size() + zeros, digits.size() - zeros});
  }

  // Equal numbers go by name, so that the first image has a fixed place among them: a001, a01, a1.
  const auto before = [](const Candidate& a, const Candidate& b) {
    if (a.Number() != b.Number()) return NumberLess(a.Number(), b.Number());
    return a.name < b.name;
  };
  std::sort(candidates.begin(), candidates.end(), before);
  const auto at = std::find_if(candidates.begin(), candidates.end(),
                               [&](const Candidate& candidate) { return candidate.name == firstName; });
  std::vector<std::string> sequence;
  for (auto it = at; it != candidates.end(); ++it) sequence.push_back(it->name);
  return sequence;
}

HRESULT SequenceByNumber(const std::string& firstImage, std::vector<std::string>* images) {
  images->clear();
  const std::string first = host::NarrowToPath(firstImage.c_str());
  const size_t slash = first.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
  const std::string firstName = first.substr(folder.size());

  NumberedName pattern;
  WIN32_FIND_DATAA found;
  // A name without digits can only match itself, so the search is for that name instead of the
  // whole folder.
  const FindHandle search(
      FindFirstFileA((folder + (SplitAtLastDigits(firstName, &pattern) ? "*" : firstName)).c_str(), &found));
  if (!search.Valid()) return HRESULT_FROM_WIN32(GetLastError());
  std::vector<std::string> names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search.get(), &found));
  const std::vector<std::string> sequence = NumberedSequence(firstName, names);
  if (sequence.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  for (const std::string& name : sequence) images->push_back(folder + name);
  return S_OK;
}

}  // namespace platform
