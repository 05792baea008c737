/*
 * A filter that carries a shared AviWriter and the graph it was made for; the frames go to the
 * writer, not through the filter. A private interface ID leads from a COM interface back to the
 * C++ object.
 */
#include "platform/editing/avi_mux.h"

#include <cstring>

namespace platform {
namespace {

// Answers only inside this host's layer: the filter object behind an interface.
const IID IID_IHostAviMux = {0x6b61d205, 0x0a1b, 0x4c2e, {0x9a, 0x10, 0x4b, 0x61, 0x64, 0x72, 0x6f, 0x05}};

constexpr WCHAR kName[] = L"AVI Mux";

}  // namespace

AviMux* AviMux::Create(IGraphBuilder* graph, std::shared_ptr<AviWriter> writer) {
  return new AviMux(graph, std::move(writer));
}

AviMux::AviMux(IGraphBuilder* graph, std::shared_ptr<AviWriter> writer) : graph_(graph), writer_(std::move(writer)) {}

AviMux* AviMux::From(IUnknown* unknown) { return host::HostObjectBehind<AviMux>(unknown, IID_IHostAviMux); }

void* AviMux::FindInterface(REFIID riid) { return riid == IID_IHostAviMux ? this : ListedInterface(riid); }

HRESULT AviMux::QueryFilterInfo(FILTER_INFO* pInfo) {
  if (pInfo == nullptr) return E_POINTER;
  std::memset(pInfo, 0, sizeof(*pInfo));
  // The size of kName counts its terminating null, so the name arrives terminated.
  std::memcpy(pInfo->achName, kName, sizeof(kName));
  return graph_.CopyTo(&pInfo->pGraph);
}

}  // namespace platform
