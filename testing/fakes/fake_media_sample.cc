/*
 * Answers for one decoded frame from a Sample and a call log that it holds by reference, so both
 * must outlive it. A sample made on the stack counts references but never deletes itself; one from
 * Lent does when the count reaches 0, after telling its lender.
 */
#include "testing/fakes/fake_media_sample.h"

#include <cmath>
#include <string>
#include <utility>

#include "host/error_info.h"
#include "media/identifiers.h"
#include "media/media_types.h"

namespace fake {

Sample Frame(double time, std::vector<BYTE> bytes) {
  Sample sample;
  sample.time = time;
  // Read before the move, which takes the contents away.
  sample.length = static_cast<LONG>(bytes.size());
  sample.bytes = std::move(bytes);
  return sample;
}

FakeMediaSample* FakeMediaSample::Lent(CallScript& calls, const Sample& sample, std::function<void()> returned) {
  auto* lent = new FakeMediaSample(calls, sample);
  lent->references_ = 1;
  lent->returned_ = std::move(returned);
  return lent;
}

ULONG FakeMediaSample::Release() {
  // The decrement's own result is tested: a second read could let two threads both see 0.
  const ULONG left = --references_;
  if (left == 0 && returned_) {
    returned_();
    delete this;
  }
  return left;
}

HRESULT FakeMediaSample::QueryInterface(REFIID riid, void** ppv) {
  if (riid != IID_IUnknown && riid != IID_IMediaSample) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<IMediaSample*>(this);
  AddRef();
  return S_OK;
}

HRESULT FakeMediaSample::GetPointer(BYTE** ppBuffer) {
  const HRESULT hr = calls_.Record("Sample.GetPointer", std::to_string(sample_.time));
  if (FAILED(hr)) return hr;
  // S_FALSE is no failure, so it passes both checks and comes back with the bytes.
  if (FAILED(sample_.pointer) && !sample_.reason.empty())
    return host::FailWithDescription(sample_.pointer, sample_.reason);
  if (FAILED(sample_.pointer)) return sample_.pointer;
  // The grabber's buffer is the platform's; SampleCB only reads it.
  *ppBuffer = sample_.nullBuffer ? nullptr : const_cast<BYTE*>(sample_.bytes.data());
  return sample_.pointer;
}

HRESULT FakeMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
  // NaN marks a sample without a time. Otherwise 0.04 s gives 400000 for both start and end.
  if (std::isnan(sample_.time)) return VFW_E_SAMPLE_TIME_NOT_SET;
  *pTimeStart = *pTimeEnd = std::llround(sample_.time * 1e7);
  return VFW_S_NO_STOP_TIME;
}

HRESULT FakeMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
  if (!sample_.streamTime) return VFW_E_MEDIA_TIME_NOT_SET;
  *pTimeStart = *pTimeEnd = *sample_.streamTime;
  return S_OK;
}

LONG FakeMediaSample::GetActualDataLength() {
  calls_.Record("Sample.GetActualDataLength", std::to_string(sample_.time));
  return sample_.length;
}

}  // namespace fake
