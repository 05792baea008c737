/*
 * Creates the multiplexer for an output file and connects a group's output to its writer.
 * SetFiltergraph comes first, since SetOutputFileName needs the graph for the filter it returns.
 * That filter then goes to RenderStream as the renderer, together with the group's pin as the
 * source.
 */
#include "platform/editing/capture_graph_builder.h"

#include <string>

#include "host/text.h"
#include "platform/editing/group_output_pin.h"
#include "platform/mux/avi_writer.h"
#include "platform/mux/encoding_writer.h"
#include "platform/mux/file_mux.h"
#include "platform/mux/gif_writer.h"

namespace platform {

// A later call replaces the graph for the files named after it; null is refused and keeps the one
// set.
HRESULT CaptureGraphBuilder::SetFiltergraph(IGraphBuilder* pfg) {
  if (pfg == nullptr) return E_POINTER;
  graph_ = InterfaceHolder<IGraphBuilder>(pfg);
  return S_OK;
}

// The arguments, the graph and the name are all checked before a writer is created, so a call
// refused by these checks creates no file. From the first check on, `*ppf` is null unless the call
// succeeds.
HRESULT CaptureGraphBuilder::SetOutputFileName(const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf,
                                               IFileSinkFilter** ppSink) {
  if (ppf == nullptr) return E_POINTER;
  *ppf = nullptr;
  if (pType == nullptr || lpstrFile == nullptr) return E_POINTER;
  // The AVI's subtype, or the class of one of the encoding multiplexers.
  const VideoEncoding* encoding = EncodingWriter::EncodingOf(*pType);
  const bool gif = *pType == CLSID_GifMux;
  if (!(*pType == MEDIASUBTYPE_Avi) && encoding == nullptr && !gif) return E_INVALIDARG;
  // The multiplexer has no file sink interface to give.
  if (ppSink != nullptr) return E_NOTIMPL;
  if (!graph_) return E_UNEXPECTED;
  std::string path;
  if (!host::WideToPath(lpstrFile, &path)) return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
  if (path.empty()) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
  // Comes before the AVI case, which takes whatever has no encoding: a GIF class without one would
  // otherwise get an AVI writer.
  if (gif) {
    std::shared_ptr<GifWriter> writer;
    const HRESULT hr = GifWriter::Create(path, &writer);
    if (FAILED(hr)) return hr;
    *ppf = FileMux::Create(graph_.get(), std::move(writer), L"GIF Mux");
    return S_OK;
  }
  if (encoding == nullptr) {
    std::shared_ptr<AviWriter> writer;
    const HRESULT hr = AviWriter::Create(path, &writer);
    if (FAILED(hr)) return hr;
    *ppf = FileMux::Create(graph_.get(), std::move(writer));
    return S_OK;
  }
  // Only types with an encoding get this far, so dereferencing it is valid.
  std::shared_ptr<EncodingWriter> writer;
  const HRESULT hr = EncodingWriter::Create(path, *encoding, &writer);
  if (FAILED(hr)) return hr;
  *ppf = FileMux::Create(graph_.get(), std::move(writer), L"Encoding Mux");
  return S_OK;
}

// A pin category and a media type narrow a search among a filter's pins;
// a group's output is a pin already.
HRESULT CaptureGraphBuilder::RenderStream(const GUID*, const GUID*, IUnknown* pSource, IBaseFilter* pfCompressor,
                                          IBaseFilter* pfRenderer) {
  if (pSource == nullptr || pfRenderer == nullptr) return E_POINTER;
  if (pfCompressor != nullptr) return E_NOTIMPL;
  // Both lookups must recognise their object: a pin or filter of another kind ends in
  // E_INVALIDARG, with nothing connected.
  GroupOutputPin* pin = GroupOutputPin::From(pSource);
  FileMux* mux = FileMux::From(pfRenderer);
  if (pin == nullptr || mux == nullptr) return E_INVALIDARG;
  // The connection's own result goes back to the caller unchanged.
  return pin->Output().Connect(mux->Writer());
}

}  // namespace platform
