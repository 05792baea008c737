// The frame sink of an extraction: the sample grabber calls SampleCB once
// per decoded frame; the frames inside the range that reach a new slot of
// the frame rate (frame_slots.h) are written as picture files named by the pattern: BMP, or
// the format of the container that the driver chose from the pattern. SampleCB
// numbers and chooses the frames alone; the first chosen frame is written
// there, and each one after it is kept (AddRef) and written by a work item
// on the process's thread pool, which releases the sample once its file is
// in place.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "extract/frame_slots.h"
#include "extract/manifest.h"
#include "host/error_info.h"
#include "host/file_io.h"
#include "host/interface_holder.h"
#include "host/thread_pool.h"
#include "media/editing_services.h"
#include "media/imaging.h"

// Lives in the extraction's own frame and counts no references. The driver
// fills the settings before the graph runs and leaves them alone after;
// only SampleCB touches the numbering, and never twice at once. The results
// are whole only after Drain.
class GrabberCallback : public ISampleGrabberCB {
 public:
  GrabberCallback() = default;
  // Drains the writers first.
  ~GrabberCallback();
  GrabberCallback(const GrabberCallback&) = delete;
  GrabberCallback& operator=(const GrabberCallback&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double SampleTime, IMediaSample* pSample) override;
  HRESULT BufferCB(double, BYTE*, LONG) override { return S_OK; }

  // Settings.
  LONG start = 0;
  LONG end = 0;  // 0: no upper limit
  double dFrameRate = 30.0;
  // -time: only frames whose SampleTime, to the microsecond, lies in
  // [timeStart, timeEnd); a timeEnd of 0 sets no end. The first frame past
  // the end completes the graph (EC_COMPLETE to pSink): nothing after it is
  // wanted.
  bool byTime = false;
  double timeStart = 0.0;
  double timeEnd = 0.0;
  // -keyframes: only keyframes (IsSyncPoint) take slots and are written;
  // the others are passed over.
  bool keyframesOnly = false;
  // Whether each frame file written is listed in `manifest`.
  bool listFiles = false;
  char outPattern[256] = {};  // checked by the driver: one int conversion
  LONG width = 0;
  LONG height = 0;
  DWORD bitCount = 0;
  // The encoders' container and factory; null: Kadro's own BMP files.
  const GUID* pContainer = nullptr;
  IWICImagingFactory* pFactory = nullptr;
  // The encoders' quality, 1 to 100; 0: each format's own.
  LONG quality = 0;
  // The graph's, to end it at a write failure that the next frame would
  // meet too; null: such a failure only ends the writing.
  IMediaEventSink* pSink = nullptr;

  // The number of the frame being delivered: one extraction per object,
  // so each starts from 0.
  LONG frameNumber = 0;
  // The graph's, in frames, with keyframesOnly: the current position is the
  // number of the frame being delivered, where the graph passes over
  // frames it doesn't decode; null: the frames are counted as they come.
  IMediaSeeking* pSeeking = nullptr;

  // Waits until every frame handed to the writers is written or failed.
  void Drain();
  // Drains the writers for good: a frame chosen after this (by a graph
  // still running) is written in SampleCB.
  void EndHandOver();

  // Frames written; frames chosen but not written, the lowest-numbered
  // one's name and error: the host's, or the sample's when it had no bytes
  // to give (a frame lost to damaged data), with the reason the sample
  // left. After a failure that the next frame would meet too no frame is
  // chosen; those being written finish or fail.
  LONG framesWritten = 0;
  LONG framesNotWritten = 0;
  char firstFailedName[MAX_PATH] = {};
  HRESULT firstWriteError = S_OK;
  InterfaceHolder<IErrorInfo> firstFailureReason;
  std::atomic<bool> gaveUp = false;

  // Frames written whose bytes the decoder made from damaged data, and the
  // lowest-numbered one's name.
  LONG framesDamaged = 0;
  char firstDamagedName[MAX_PATH] = {};

  // With listFiles: every frame file written, in the order written.
  std::vector<ManifestEntry> manifest;

 private:
  // What the manifest says of a frame besides its file, read from its
  // sample as it is chosen.
  struct FrameFacts {
    std::optional<REFERENCE_TIME> time;
    std::optional<LONGLONG> streamTime;
    bool key = false;
  };
  struct QueuedFrame {
    IMediaSample* sample;  // kept
    LONG number;
    FrameFacts facts;
  };

  // In the range, a keyframe where only those are, and in a new slot: the
  // slot is taken.
  bool IsWanted(double SampleTime, IMediaSample* pSample);
  // In -time's range; past its end, the graph is told it is complete.
  bool InTimeRange(double SampleTime);
  FrameFacts FactsOf(IMediaSample* pSample) const;
  // Writes the chosen frame now, or hands it to the writers.
  void Choose(IMediaSample* pSample);
  static void WriteQueued(PTP_CALLBACK_INSTANCE Instance, PVOID Context, PTP_WORK Work);
  // Writes frame `number` under its name, letting the sample go as soon as
  // it is no longer needed; safe on several threads at once.
  void WriteFrame(InterfaceHolder<IMediaSample> sample, LONG number, const FrameFacts& facts);

  // Made from dFrameRate at the first frame.
  std::optional<FrameSlots> slots_;
  bool pastTimeRange_ = false;
  // The writers: none until the first chosen frame is written.
  std::atomic<PTP_WORK> work_ = nullptr;
  bool wroteFirst_ = false;
  // The frames handed over and the results, shared with the writers.
  std::mutex lock_;
  std::deque<QueuedFrame> queued_;
  bool handOverEnded_ = false;
  LONG firstFailedNumber_ = 0;
  LONG firstDamagedNumber_ = 0;
};
