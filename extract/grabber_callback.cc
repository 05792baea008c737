#include "extract/grabber_callback.h"

#include <cstdio>
#include <cstring>

#include "extract/bmp_writer.h"
#include "extract/frame_file.h"
#include "extract/picture_writer.h"
#include "media/identifiers.h"

HRESULT GrabberCallback::QueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_ISampleGrabberCB || riid == IID_IUnknown) {
    *ppv = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT GrabberCallback::SampleCB(double SampleTime, IMediaSample* pSample) {
  if (gaveUp) return S_OK;
  if (IsWanted(SampleTime)) {
    WriteFrame(pSample);
    lastSampleTime = SampleTime;
  }
  ++frameNumber;
  return S_OK;
}

bool GrabberCallback::IsWanted(double SampleTime) const {
  if (outPattern[0] == '\0') return false;
  if (frameNumber < start) return false;
  if (end != 0 && frameNumber >= end) return false;
  // 1 / (rate + 1) rather than 1 / rate, so that a source at the target rate
  // is kept whole despite jitter in its times. A NaN gap compares false and
  // the frame is written.
  const double threshold = 1.0 / (dFrameRate + 1.0);
  const double gap = SampleTime - lastSampleTime;
  return !(threshold >= gap);
}

void GrabberCallback::WriteFrame(IMediaSample* pSample) {
  char name[MAX_PATH];
  // The driver accepts only patterns whose every expansion fits the buffer.
  std::snprintf(name, sizeof name, outPattern, frameNumber);
  HRESULT hr = S_OK;
  if (pContainer != nullptr) {
    hr = WritePictureFile(pFactory, *pContainer, name, pSample);
  } else {
    BYTE* pBuffer = nullptr;
    // Without its bytes (a frame the platform could not decode) the frame
    // is not written: the buffer may still hold the previous frame.
    hr = pSample->GetPointer(&pBuffer);
    if (SUCCEEDED(hr)) {
      const HRESULT written = WriteBitmapFile(name, width, height, bitCount, pBuffer, pSample->GetActualDataLength());
      if (FAILED(written)) hr = written;
    }
  }
  if (FAILED(hr)) {
    if (framesNotWritten++ == 0) {
      std::memcpy(firstFailedName, name, sizeof name);
      firstWriteError = hr;
      GetErrorInfo(0, firstFailureReason.put());
    }
    // No use decoding on for frames that can't be written either.
    if (IsLastingWriteFailure(hr)) {
      gaveUp = true;
      if (pSink != nullptr) pSink->Notify(EC_ERRORABORT, hr, 0);
    }
    return;
  }
  ++framesWritten;
  if (hr == S_FALSE && framesDamaged++ == 0) std::memcpy(firstDamagedName, name, sizeof name);
}
