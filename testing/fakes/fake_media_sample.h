// A decoded frame as the sample grabber hands it to SampleCB.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/filter_graph.h"
#include "testing/fakes/call_script.h"

namespace fake {

// What a frame delivers: its time, its bytes, and the data length it
// reports (the size of the bytes unless told otherwise).
struct Sample {
  double time = 0.0;
  std::vector<BYTE> bytes;
  LONG length = 0;
  bool nullBuffer = false;  // GetPointer hands back a null address
  // What GetPointer says: a failure (no bytes, and `reason` left as the
  // thread's error information when there is one), or S_FALSE for bytes
  // decoded from damaged data.
  HRESULT pointer = S_OK;
  std::string reason;
  // For GetTime (from `time`, none when it is NaN), IsSyncPoint and
  // GetMediaTime (the container's timestamp, in 100 ns; none when unset).
  bool key = false;
  std::optional<LONGLONG> streamTime;
};

Sample Frame(double time, std::vector<BYTE> bytes = {1, 2, 3});

// Records GetPointer and GetActualDataLength; its references are counted
// on any thread.
class FakeMediaSample final : public IMediaSample {
 public:
  // On the stack of whoever delivers it, which it never deletes itself
  // from: whoever delivers it waits for its references to go.
  FakeMediaSample(CallScript& calls, const Sample& sample) : calls_(calls), sample_(sample) {}
  // On the heap, with one reference, as an allocator lends a sample: it
  // deletes itself when the last one goes, calling `returned` first.
  static FakeMediaSample* Lent(CallScript& calls, const Sample& sample, std::function<void()> returned);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  HRESULT GetPointer(BYTE** ppBuffer) override;
  HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  HRESULT IsSyncPoint() override { return sample_.key ? S_OK : S_FALSE; }
  LONG GetActualDataLength() override;
  HRESULT GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

  ULONG References() const { return references_; }

 private:
  CallScript& calls_;
  const Sample& sample_;
  std::atomic<ULONG> references_ = 0;
  std::function<void()> returned_;  // set for a lent sample
};

}  // namespace fake
