/*
 * Ties a filter object to its graph and to the writer of one output file. From recovers the object
 * from a bare interface pointer through an IID that FindInterface answers with the object itself.
 */
#include "platform/mux/file_mux.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

namespace platform {
namespace {

// Answers only inside this host's layer: the filter object behind an interface.
const IID IID_IHostFileMux = {0x6b61d205, 0x0a1b, 0x4c2e, {0x9a, 0x10, 0x4b, 0x61, 0x64, 0x72, 0x6f, 0x05}};

}  // namespace

FileMux* FileMux::Create(IGraphBuilder* graph, std::shared_ptr<Renderer> writer, const WCHAR* name) {
  return new FileMux(graph, std::move(writer), name);
}

// Keeps the pointer, not the characters: `name` must outlive the filter.
FileMux::FileMux(IGraphBuilder* graph, std::shared_ptr<Renderer> writer, const WCHAR* name)
    : graph_(graph), writer_(std::move(writer)), name_(name) {}

FileMux* FileMux::From(IUnknown* unknown) { return host::HostObjectBehind<FileMux>(unknown, IID_IHostFileMux); }

void* FileMux::FindInterface(REFIID riid) { return riid == IID_IHostFileMux ? this : ListedInterface(riid); }

HRESULT FileMux::QueryFilterInfo(FILTER_INFO* pInfo) {
  if (pInfo == nullptr) return E_POINTER;
  std::memset(pInfo, 0, sizeof(*pInfo));
  // Leaves at least one element at the zero memset wrote, which ends a cut name.
  const size_t length = std::min(std::wcslen(name_), std::size(pInfo->achName) - 1);
  std::wmemcpy(pInfo->achName, name_, length);
  return graph_.CopyTo(&pInfo->pGraph);
}

}  // namespace platform
