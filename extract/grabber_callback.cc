#include "extract/grabber_callback.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "extract/bmp_writer.h"
#include "extract/frame_file.h"
#include "extract/picture_writer.h"
#include "media/identifiers.h"
#include "media/media_types.h"

HRESULT GrabberCallback::QueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_ISampleGrabberCB || riid == IID_IUnknown) {
    *ppv = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

GrabberCallback::~GrabberCallback() {
  Drain();
  if (PTP_WORK work = work_.exchange(nullptr)) CloseThreadpoolWork(work);
}

HRESULT GrabberCallback::SampleCB(double SampleTime, IMediaSample* pSample) {
  if (gaveUp) return S_OK;
  LONGLONG current = 0;
  if (pSeeking != nullptr && SUCCEEDED(pSeeking->GetCurrentPosition(&current))) {
    frameNumber = static_cast<LONG>(current);
  }
  if (IsWanted(SampleTime, pSample)) Choose(pSample);
  ++frameNumber;
  return S_OK;
}

void GrabberCallback::Drain() {
  if (PTP_WORK work = work_.load()) WaitForThreadpoolWorkCallbacks(work, FALSE);
}

void GrabberCallback::EndHandOver() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    handOverEnded_ = true;
  }
  Drain();
}

GrabberCallback::FrameFacts GrabberCallback::FactsOf(IMediaSample* pSample) const {
  FrameFacts facts;
  if (!listFiles) return facts;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  if (SUCCEEDED(pSample->GetTime(&start, &stop))) facts.time = start;
  if (SUCCEEDED(pSample->GetMediaTime(&start, &stop))) facts.streamTime = start;
  facts.key = pSample->IsSyncPoint() == S_OK;
  return facts;
}

void GrabberCallback::Choose(IMediaSample* pSample) {
  const FrameFacts facts = FactsOf(pSample);
  PTP_WORK work = work_.load();
  if (work != nullptr) {
    // Handed over under the lock, so that a drain that ends the hand-over
    // waits for it.
    std::lock_guard<std::mutex> hold(lock_);
    if (!handOverEnded_) {
      pSample->AddRef();
      queued_.push_back({pSample, frameNumber, facts});
      SubmitThreadpoolWork(work);
      return;
    }
  }
  // The first chosen frame is written here, before the writers start: a
  // folder that can't be written fails at it alone. Without the writers
  // (no thread could start) every frame is written here.
  WriteFrame(InterfaceHolder<IMediaSample>(pSample), frameNumber, facts);
  if (!wroteFirst_ && !gaveUp) work_ = CreateThreadpoolWork(WriteQueued, this, nullptr);
  wroteFirst_ = true;
}

void GrabberCallback::WriteQueued(PTP_CALLBACK_INSTANCE, PVOID Context, PTP_WORK) {
  auto* self = static_cast<GrabberCallback*>(Context);
  QueuedFrame next;
  {
    std::lock_guard<std::mutex> hold(self->lock_);
    next = self->queued_.front();
    self->queued_.pop_front();
  }
  // Each submission takes one frame; the error information of the frame
  // before on this thread is not this one's.
  SetErrorInfo(0, nullptr);
  InterfaceHolder<IMediaSample> sample;
  sample.Attach(next.sample);
  self->WriteFrame(std::move(sample), next.number, next.facts);
}

bool GrabberCallback::IsWanted(double SampleTime, IMediaSample* pSample) {
  if (outPattern[0] == '\0') return false;
  if (frameNumber < start) return false;
  if (end != 0 && frameNumber >= end) return false;
  if (byTime && !InTimeRange(SampleTime)) return false;
  if (keyframesOnly && pSample->IsSyncPoint() != S_OK) return false;
  if (!slots_) slots_.emplace(dFrameRate);
  return slots_->Take(SampleTime);
}

bool GrabberCallback::InTimeRange(double SampleTime) {
  if (pastTimeRange_) return false;
  // A frame without a time is in no range.
  if (!std::isfinite(SampleTime)) return false;
  // Whole microseconds, as doubles: no time overflows them.
  const auto micro = [](double seconds) { return std::round(seconds * 1e6); };
  if (micro(SampleTime) < micro(timeStart)) return false;
  if (timeEnd == 0.0 || micro(SampleTime) < micro(timeEnd)) return true;
  pastTimeRange_ = true;
  // Frames come in the order they are shown: the range is over.
  if (pSink != nullptr) pSink->Notify(EC_COMPLETE, S_OK, 0);
  return false;
}

void GrabberCallback::WriteFrame(InterfaceHolder<IMediaSample> sample, LONG number, const FrameFacts& facts) {
  char name[MAX_PATH];
  // The driver accepts only patterns whose every expansion fits the buffer.
  std::snprintf(name, sizeof name, outPattern, number);
  HRESULT hr = S_OK;
  // Writing takes memory of its own (the file's names, a failure's words):
  // without it the frame is not written, for want of memory, and the
  // writers go on.
  try {
    if (pContainer != nullptr) {
      hr = WritePictureFile(pFactory, *pContainer, quality, name, std::move(sample));
    } else {
      BYTE* pBuffer = nullptr;
      // Without its bytes (a frame the platform could not decode) the frame
      // is not written: the buffer may still hold the previous frame.
      hr = sample->GetPointer(&pBuffer);
      if (SUCCEEDED(hr)) {
        const HRESULT written = WriteBitmapFile(name, width, height, bitCount, pBuffer, sample->GetActualDataLength());
        if (FAILED(written)) hr = written;
      }
    }
  } catch (const std::bad_alloc&) {
    SetErrorInfo(0, nullptr);
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) {
    InterfaceHolder<IErrorInfo> reason;
    GetErrorInfo(0, reason.put());
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (framesNotWritten++ == 0 || number < firstFailedNumber_) {
        firstFailedNumber_ = number;
        std::memcpy(firstFailedName, name, sizeof name);
        firstWriteError = hr;
        firstFailureReason = std::move(reason);
      }
    }
    // No use decoding on for frames that can't be written either.
    if (IsLastingWriteFailure(hr, name) && !gaveUp.exchange(true) && pSink != nullptr)
      pSink->Notify(EC_ERRORABORT, hr, 0);
    return;
  }
  std::lock_guard<std::mutex> hold(lock_);
  ++framesWritten;
  if (listFiles) manifest.push_back({name, number, facts.time, facts.streamTime, facts.key, hr == S_FALSE});
  if (hr == S_FALSE && (framesDamaged++ == 0 || number < firstDamagedNumber_)) {
    firstDamagedNumber_ = number;
    std::memcpy(firstDamagedName, name, sizeof name);
  }
}
