#include "platform/graph/sample_allocator.h"

#include <algorithm>

#include "host/thread_pool.h"

namespace platform {
namespace {

// What the DIBs of the samples may take together: enough for a writer on
// every core at 720p, and for a few at 1080p, whose conversion and write
// still keep up with the decoder; more would hold more memory than the
// ffmpeg command line needs for the same frames.
constexpr size_t kSampleMemory = size_t{40} << 20;
// And no more than this: a writer keeps a sample only while it converts the
// frame (and, for BMP, writes it), and six keep up with the decoder at 720p
// on tmpfs and ext4 as fourteen did, holding 21 MB less.
constexpr size_t kMostSamples = 6;

}  // namespace

SampleAllocator* SampleAllocator::Create(const DibFormat& format, const Orientation& orientation) {
  return new SampleAllocator(format, orientation);
}

LONG SampleAllocator::BuffersFor(const DibFormat& format) {
  const size_t size = std::max<size_t>(format.ImageSize(), 1);
  const auto cores = static_cast<size_t>(host::ProcessorCount());
  return static_cast<LONG>(std::clamp<size_t>(kSampleMemory / size, 2, std::min(cores + 1, kMostSamples)));
}

HRESULT SampleAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
  if (pRequest == nullptr || pActual == nullptr) return E_POINTER;
  const auto size = static_cast<LONG>(format_.ImageSize());
  if (pRequest->cBuffers < 1 || (pRequest->cbBuffer != 0 && pRequest->cbBuffer != size) || pRequest->cbAlign > 1 ||
      pRequest->cbPrefix != 0) {
    return E_INVALIDARG;
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (committed_) return VFW_E_ALREADY_COMMITTED;
  if (free_.size() != samples_.size()) return VFW_E_BUFFERS_OUTSTANDING;
  properties_ = {pRequest->cBuffers, size, 1, 0};
  *pActual = properties_;
  return S_OK;
}

HRESULT SampleAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
  if (pProps == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  *pProps = properties_;
  return S_OK;
}

HRESULT SampleAllocator::Commit() {
  std::lock_guard<std::mutex> hold(lock_);
  if (properties_.cBuffers < 1) return VFW_E_SIZENOTSET;
  if (committed_) return S_OK;
  while (samples_.size() < static_cast<size_t>(properties_.cBuffers)) {
    std::unique_ptr<MediaSample> sample(MediaSample::Create(this, format_, orientation_));
    if (sample == nullptr) return E_OUTOFMEMORY;
    free_.push_back(sample.get());
    samples_.push_back(std::move(sample));
  }
  committed_ = true;
  return S_OK;
}

HRESULT SampleAllocator::Decommit() {
  std::lock_guard<std::mutex> hold(lock_);
  committed_ = false;
  returned_.notify_all();
  return S_OK;
}

HRESULT SampleAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
  if (ppBuffer == nullptr) return E_POINTER;
  *ppBuffer = nullptr;
  MediaSample* sample;
  {
    std::unique_lock<std::mutex> hold(lock_);
    returned_.wait(hold, [this] { return !committed_ || !free_.empty(); });
    if (!committed_) return VFW_E_NOT_COMMITTED;
    sample = free_.back();
    free_.pop_back();
  }
  // A sample out keeps its allocator.
  AddRef();
  sample->AddRef();
  *ppBuffer = sample;
  return S_OK;
}

HRESULT SampleAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
  if (pBuffer == nullptr) return E_POINTER;
  MediaSample* sample = SampleOf(pBuffer);
  sample->Unbind();
  {
    std::lock_guard<std::mutex> hold(lock_);
    free_.push_back(sample);
    returned_.notify_all();
  }
  Release();
  return S_OK;
}

}  // namespace platform
