#include "frontend/sequence_by_search.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/failure.h"
#include "host/find_file.h"
#include "host/folder_of.h"
#include "host/host_error.h"

namespace {

// The platform's paths fit MAX_PATH bytes, terminator included.
constexpr size_t kMaxPathLength = MAX_PATH - 1;
static_assert(kMaxPathLength == 259);

[[noreturn]] void End(const char* message) {
  std::printf("%s", message);
  std::exit(-1);
}

bool TooLong(const std::string& path) { return path.size() > kMaxPathLength; }

[[noreturn]] void RefuseLongPath(const std::string& path) {
  std::printf("Path too long (more than 259 characters): %s\n", path.c_str());
  std::exit(-1);
}

// A printf pattern searches for every file that begins as the pattern does
// and has its extension (.bmp when it names none), so that frames written
// in any format assemble back; a wildcard is searched as it stands.
std::string SearchPattern(const std::string& input) {
  const size_t percent = input.find('%');
  if (percent == std::string::npos) return input;
  const size_t dot = input.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && dot > percent && input.find_first_of("/\\%", dot) == std::string::npos;
  return input.substr(0, percent) + "*" + (hasExtension ? input.substr(dot) : std::string(".bmp"));
}

// What a search for `pattern` finds from position `start` on: the name at
// `start`, and how many names there are from it up to position `end`. The
// search is closed before the caller reports and ends the run.
enum class Found { kNothing, kNothingInRange, kNames, kFailed };
Found Search(const std::string& pattern, LONG start, LONG end, std::string* firstName, LONG* count) {
  WIN32_FIND_DATAA match;
  const FindHandle search(FindFirstFileA(pattern.c_str(), &match));
  if (!search.Valid()) {
    // A folder that could not be read (no descriptor left, no permission)
    // is no missing file.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Found::kNothing;
    ReportFailure("FAILED in FindFirstFileA( pattern, &match )",
                  error == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : HRESULT_FROM_WIN32(error));
    return Found::kFailed;
  }
  for (LONG skipped = 0; skipped < start; ++skipped) {
    if (!FindNextFileA(search.get(), &match)) return Found::kNothingInRange;
  }
  *firstName = match.cFileName;
  LONG position = start;
  while (FindNextFileA(search.get(), &match)) {
    if (end > 0 && position >= end) break;
    ++position;
  }
  *count = position - start + 1;
  return Found::kNames;
}

}  // namespace

BitmapSequence ResolveBitmapSequence(LPCSTR input, LONG start, LONG end) {
  const std::string inputText(input);
  if (TooLong(inputText)) RefuseLongPath(inputText);
  const std::string pattern = SearchPattern(inputText);
  if (TooLong(pattern)) RefuseLongPath(pattern);
  if (start < 0) start = 0;

  std::string firstName;
  BitmapSequence sequence;
  switch (Search(pattern, start, end, &firstName, &sequence.frameCount)) {
    case Found::kNothing: End("File not found\n");
    case Found::kNothingInRange: End("No images in the specified range\n");
    case Found::kNames: break;
    case Found::kFailed: std::exit(1);
  }
  sequence.firstImage = FolderOf(pattern) + firstName;
  if (TooLong(sequence.firstImage)) RefuseLongPath(sequence.firstImage);
  return sequence;
}
