/*
 * Checks the command line's texts for an extraction and turns them into ExtractionOptions, and
 * refuses the same options for a bitmap sequence. Refusals go through Refuse, which prints one
 * line and gives E_INVALIDARG, so the first problem found is the one reported. CheckRateText
 * stands apart because both kinds of job take a rate.
 */
#include "frontend/extraction_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/file_io.h"
#include "host/folder_of.h"

namespace {

// The whole text as a finite number of seconds, 0 or more.
bool ReadSeconds(LPCSTR text, double* seconds) {
  char* after = nullptr;
  *seconds = std::strtod(text, &after);
  // "abc" and an empty text stop where they start, and "2s" stops at the "s". strtod does read
  // "nan" and "inf", so those need the isfinite test.
  return after != text && *after == '\0' && std::isfinite(*seconds) && *seconds >= 0.0;
}

// Only `name` is lowered, so `ending` must be given in lower case: "b.CSV" ends with ".csv".
bool EndsWithAnyCase(const std::string& name, const std::string& ending) {
  if (name.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[name.size() - ending.size() + i])) != ending[i]) return false;
  }
  return true;
}

HRESULT Refuse(const std::string& line) {
  std::printf("%s\r\n", line.c_str());
  return E_INVALIDARG;
}

}  // namespace

HRESULT ReadExtractionSettings(const RunSettings& settings, ExtractionOptions* options) {
  *options = ExtractionOptions{};
  if (settings.timeStart != nullptr) {
    if (settings.rangeText != nullptr) return Refuse("-time and -range both choose the frames: give one of them.");
    // timeStart alone tells that -time was given, so timeEnd must be set along with it. The two
    // aren't compared: 1.5 and 0 pass.
    for (LPCSTR text : {settings.timeStart, settings.timeEnd}) {
      double seconds = 0.0;
      if (!ReadSeconds(text, &seconds))
        return Refuse(std::string("The time ") + text + " is not a number of seconds from 0 up.");
    }
    options->byTime = true;
    // Both texts have passed the loop above, so the results need no second look.
    ReadSeconds(settings.timeStart, &options->timeStart);
    ReadSeconds(settings.timeEnd, &options->timeEnd);
  }
  if (settings.manifest != nullptr) {
    const std::string manifest = settings.manifest;
    if (!EndsWithAnyCase(manifest, ".csv") && !EndsWithAnyCase(manifest, ".json")) {
      return Refuse("The manifest " + manifest + " is named neither .csv nor .json.");
    }
    const std::string folder = FolderOf(manifest);
    if (!folder.empty() && GetFileAttributesA(folder.c_str()) != FILE_ATTRIBUTE_DIRECTORY) {
      return Refuse("The manifest's folder " + folder + " does not exist.");
    }
    // The pointer from the settings is stored, not the local string's, which ends with this block;
    // the settings' text must outlive the options.
    options->manifest = settings.manifest;
  }
  options->keyframes = settings.keyframes;
  return S_OK;
}

HRESULT RefuseExtractionSettings(const RunSettings& settings) {
  if (settings.timeStart != nullptr) return Refuse("-time chooses the frames of a video: it takes no bitmap sequence.");
  if (settings.manifest != nullptr)
    return Refuse("-manifest lists the frame files of an extraction: it takes no bitmap sequence.");
  if (settings.keyframes) return Refuse("-keyframes chooses the frames of a video: it takes no bitmap sequence.");
  return S_OK;
}

HRESULT CheckRateText(const RunSettings& settings) {
  if (settings.rateText == nullptr) return S_OK;
  char* after = nullptr;
  std::strtod(settings.rateText, &after);
  // Only the beginning counts: "12.5fps" passes, and so does "0", which is left to the job.
  if (after != settings.rateText) return S_OK;
  return Refuse(std::string("The frame rate \"") + settings.rateText + "\" is not a finite number above 0.");
}
