// The samples of a bitmap-grab stream, as the platform's allocator keeps
// them: cBuffers samples made once at Commit, each converting its frame
// into a DIB of its own. A callback that keeps a sample (to write it on
// another thread) keeps its bytes valid; once every sample is kept,
// GetBuffer waits for one to come back, and the stream with it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "host/com_object.h"
#include "media/filter_graph.h"
#include "platform/graph/media_sample.h"

namespace platform {

class SampleAllocator final : public host::ComObject<SampleAllocator, IMemAllocator> {
 public:
  // An allocator of samples for DIBs of `format`, turned as `orientation`
  // says; one reference, no properties set.
  static SampleAllocator* Create(const DibFormat& format, const Orientation& orientation);

  // As many samples as cores to write them on, and one more for the
  // stream to fill meanwhile, within the memory that the DIBs may take and
  // no more than the few that keep up with the decoder.
  static LONG BuffersFor(const DibFormat& format);

  // Only cbBuffer of the format's image size (or 0) and no alignment or
  // prefix are taken; at least one buffer.
  HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  // The sample comes with one reference; times and flags are not used.
  HRESULT GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                    DWORD dwFlags) override;
  // Called by a sample of this allocator whose last reference went.
  HRESULT ReleaseBuffer(IMediaSample* pBuffer) override;

  // The sample behind a buffer that GetBuffer gave.
  static MediaSample* SampleOf(IMediaSample* buffer) { return static_cast<MediaSample*>(buffer); }

 private:
  friend ComObject;
  SampleAllocator(const DibFormat& format, const Orientation& orientation)
      : format_(format), orientation_(orientation) {}
  ~SampleAllocator() override = default;

  const DibFormat format_;
  const Orientation orientation_;
  std::mutex lock_;
  std::condition_variable returned_;
  ALLOCATOR_PROPERTIES properties_ = {};
  bool committed_ = false;
  std::vector<std::unique_ptr<MediaSample>> samples_;
  std::vector<MediaSample*> free_;
};

}  // namespace platform
