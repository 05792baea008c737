/*
 * Maps an output name to the container that writes it. Each table row ties an extension to its
 * type and to the failure text naming that type, so the three change together. A lookup hands out
 * a pointer into the constant table, which callers must not free.
 */
#include "common/output_container.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "media/identifiers.h"

namespace {

#define SET_OUTPUT_TEXT(type) "FAILED in pBuilder->SetOutputFileName(" type ", T2BSTR(outAvi), &pMux, NULL)"

// The AVI row must stay first, since OutputContainerOf returns element 0 for it. Extensions must
// be lower case: EndsWithAnyCase folds only the name.
const OutputContainer kContainers[] = {
    {".avi", &MEDIASUBTYPE_Avi, SET_OUTPUT_TEXT("&MEDIASUBTYPE_Avi")},
    {".mp4", &CLSID_Mp4Mux, SET_OUTPUT_TEXT("&CLSID_Mp4Mux")},
    {".m4v", &CLSID_Mp4Mux, SET_OUTPUT_TEXT("&CLSID_Mp4Mux")},
    {".mov", &CLSID_QuickTimeMux, SET_OUTPUT_TEXT("&CLSID_QuickTimeMux")},
    {".mkv", &CLSID_MatroskaMux, SET_OUTPUT_TEXT("&CLSID_MatroskaMux")},
    {".webm", &CLSID_WebmMux, SET_OUTPUT_TEXT("&CLSID_WebmMux")},
    {".gif", &CLSID_GifMux, SET_OUTPUT_TEXT("&CLSID_GifMux")},
};

#undef SET_OUTPUT_TEXT

bool EndsWithAnyCase(std::string_view name, std::string_view lowerSuffix) {
  if (name.size() < lowerSuffix.size()) return false;
  name.remove_prefix(name.size() - lowerSuffix.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != lowerSuffix[i]) return false;
  }
  return true;
}

}  // namespace

const OutputContainer* OutputContainerOf(LPCSTR output) {
  if (output == nullptr) return nullptr;
  // The AVI's rule of old comes first: clip.avi.tmp is an AVI too.
  if (std::strstr(output, ".avi") != nullptr) return &kContainers[0];
  // Only names without a lower-case ".avi" get here, so out.AVI still finds the first row.
  for (const OutputContainer& container : kContainers) {
    if (EndsWithAnyCase(output, container.extension)) return &container;
  }
  return nullptr;
}

const OutputContainer* OutputContainersBegin() { return std::begin(kContainers); }
const OutputContainer* OutputContainersEnd() { return std::end(kContainers); }
