#include "extract/extract_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/conversion.h"
#include "common/failure.h"
#include "common/frame_rate.h"
#include "common/graph_wait.h"
#include "common/interruption.h"
#include "common/media_type.h"
#include "common/picture_options.h"
#include "common/require_interface.h"
#include "extract/grabber_callback.h"
#include "extract/manifest.h"
#include "extract/name_pattern.h"
#include "extract/picture_format.h"
#include "host/folder_of.h"
#include "host/interface_holder.h"
#include "host/win32.h"
#include "media/dshow.h"
#include "media/imaging.h"

namespace {

// The highest rate always told to the grabber: slots of half a second and
// more, which a keyframe may lie inside. A higher one is told where its
// slots are longer than the stream's frames.
constexpr double kMostSparseRate = 2.0;

const GraphWaitTexts kExtractionWait = {
    "FAILED in pEvent->WaitForCompletion( 500, &EventCode )",
    "FAILED in pEvent->WaitForCompletion( INFINITE, &EventCode )",
    nullptr,
    "FAILED in pControl->Stop( )",
};

// The picture's aspect as shown, in *x : *y: VIDEOINFOHEADER2's, else the
// sides of VIDEOINFOHEADER's picture (square pixels); 0 : 0 when the type
// tells neither.
void AspectOf(const AM_MEDIA_TYPE& type, LONGLONG* x, LONGLONG* y) {
  *x = 0;
  *y = 0;
  if (type.pbFormat == nullptr) return;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
    VIDEOINFOHEADER2 format;
    std::memcpy(&format, type.pbFormat, sizeof format);  // the block need not be aligned for it
    *x = format.dwPictAspectRatioX;
    *y = format.dwPictAspectRatioY;
  } else if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    VIDEOINFOHEADER format;
    std::memcpy(&format, type.pbFormat, sizeof format);
    *x = format.bmiHeader.biWidth;
    *y = std::llabs(format.bmiHeader.biHeight);
  }
  if (*x <= 0 || *y <= 0) *x = *y = 0;
}

// Makes the first video stream the detector's current stream; *found tells
// whether there is one, and *aspectX : *aspectY is its aspect (AspectOf).
HRESULT SelectVideoStream(IMediaDet* pDet, bool* found, LONGLONG* aspectX, LONGLONG* aspectY) {
  *found = false;
  LONG Streams = 0;
  RETURN_IF_FAILED_TEXT("FAILED in pDet->get_OutputStreams( &Streams )", pDet->get_OutputStreams(&Streams));
  for (LONG i = 0; i < Streams && !*found; ++i) {
    MediaTypeHolder Type;
    RETURN_IF_FAILED_TEXT("FAILED in pDet->put_CurrentStream( i )", pDet->put_CurrentStream(i));
    RETURN_IF_FAILED_TEXT("FAILED in pDet->get_StreamMediaType( &Type )", pDet->get_StreamMediaType(Type.get()));
    *found = Type->majortype == MEDIATYPE_Video;
    if (*found) AspectOf(*Type, aspectX, aspectY);
  }
  return S_OK;
}

// Asks the grabber for pictures of the size that `picture` asks for: RGB24
// as it is connected, a VIDEOINFOHEADER of that size. A side of 0 follows
// the stream's aspect, else the picture's that the grabber is connected with.
HRESULT AskForSize(ISampleGrabber* pGrabber, const PictureOptions& picture, LONGLONG aspectX, LONGLONG aspectY) {
  if (aspectX == 0) {
    MediaTypeHolder connected;
    RETURN_IF_FAILED_TEXT("FAILED in pGrabber->GetConnectedMediaType( &mt )",
                          pGrabber->GetConnectedMediaType(connected.get()));
    AspectOf(*connected, &aspectX, &aspectY);
    if (aspectX == 0) aspectX = aspectY = 1;
  }
  VIDEOINFOHEADER format{};
  RETURN_IF_FAILED_REPORTED(FitSize(picture, aspectX, aspectY, &format.bmiHeader.biWidth, &format.bmiHeader.biHeight));
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  AM_MEDIA_TYPE mt{};
  mt.majortype = MEDIATYPE_Video;
  mt.subtype = MEDIASUBTYPE_RGB24;
  mt.bFixedSizeSamples = TRUE;
  mt.formattype = FORMAT_VideoInfo;
  mt.cbFormat = sizeof format;
  mt.pbFormat = reinterpret_cast<BYTE*>(&format);
  RETURN_IF_FAILED_TEXT("FAILED in pGrabber->SetMediaType( &mt )", pGrabber->SetMediaType(&mt));
  return S_OK;
}

// A slot of the rate in 100 ns units (a VIDEOINFOHEADER's AvgTimePerFrame);
// 0 for a rate past one frame every 100 ns, which asks for every frame.
REFERENCE_TIME SlotUnits(double dFrameRate) {
  const double units = 1e7 / dFrameRate;
  return units < 9.2e18 ? std::llround(units) : 0;
}

// Whether the grabber is told the rate (ThinToRate): where frames take
// slots from the first one on, not only inside what -time or -keyframes
// chooses, and the slots are long enough to span keyframes or longer than
// the stream's frames, `frameTime` long (0 when not known).
bool StatesRate(const ExtractionOptions& options, double dFrameRate, REFERENCE_TIME frameTime) {
  if (options.byTime || options.keyframes) return false;
  return dFrameRate <= kMostSparseRate || (frameTime > 0 && SlotUnits(dFrameRate) > frameTime);
}

// Asks the grabber for the frames of the rate, as a VIDEOINFOHEADER's
// AvgTimePerFrame: a graph that can seeks past frames that no slot takes
// and leaves out pictures it needn't decode. The callback still chooses by
// the slots' rule among the frames it gets.
HRESULT ThinToRate(ISampleGrabber* pGrabber, double dFrameRate) {
  MediaTypeHolder connected;
  RETURN_IF_FAILED_TEXT("FAILED in pGrabber->GetConnectedMediaType( &mt )",
                        pGrabber->GetConnectedMediaType(connected.get()));
  if (connected->pbFormat == nullptr || connected->cbFormat < sizeof(VIDEOINFOHEADER)) return S_OK;
  VIDEOINFOHEADER format;
  std::memcpy(&format, connected->pbFormat, sizeof format);
  format.AvgTimePerFrame = SlotUnits(dFrameRate);
  AM_MEDIA_TYPE mt = *connected.get();
  mt.cbFormat = sizeof format;
  mt.pbFormat = reinterpret_cast<BYTE*>(&format);
  RETURN_IF_FAILED_TEXT("FAILED in pGrabber->SetMediaType( &mt )", pGrabber->SetMediaType(&mt));
  return S_OK;
}

// Fills the callback from the grabber's connected format and the run's
// settings; *frameTime is the format's AvgTimePerFrame. The format block
// must hold a VIDEOINFOHEADER.
HRESULT FillCallback(ISampleGrabber* pGrabber, GrabberCallback& callback, LPCSTR outPattern, LONG start, LONG end,
                     double dFrameRate, REFERENCE_TIME* frameTime) {
  MediaTypeHolder mt;
  HRESULT hr = pGrabber->GetConnectedMediaType(mt.get());
  if (SUCCEEDED(hr) && (mt->pbFormat == nullptr || mt->cbFormat < sizeof(VIDEOINFOHEADER))) hr = E_POINTER;
  if (SUCCEEDED(hr)) {
    VIDEOINFOHEADER format;
    std::memcpy(&format, mt->pbFormat, sizeof format);  // the block need not be aligned for it
    callback.width = format.bmiHeader.biWidth;
    callback.height = format.bmiHeader.biHeight;
    callback.bitCount = format.bmiHeader.biBitCount;
    std::memcpy(callback.outPattern, outPattern, std::strlen(outPattern) + 1);
    callback.start = start;
    callback.end = end;
    callback.dFrameRate = dFrameRate;
    *frameTime = format.AvgTimePerFrame;
  }
  RETURN_IF_FAILED_TEXT("FAILED in pGrabber->GetConnectedMediaType( &mt )", hr);
  return S_OK;
}

// Sets the graph's play range. In frame positions it is the frames from
// start to end, and the callback's numbering starts at start; a graph that
// can't count frames plays the whole file, numbered from 0. A range of
// times starts at the frame that the graph converts its start to, where it
// counts frames, and plays on until the callback has seen its end. *Start
// and *Stop are the range in the graph's time format, for the progress
// lines; *frameCount is the stream's frame count where the graph counts
// frames. `thinned`: the grabber was told the rate (ThinToRate).
HRESULT SetPlayRange(IMediaSeeking* pSeeking, GrabberCallback& callback, LONG start, LONG end, bool thinned,
                     const ExtractionOptions& options, REFERENCE_TIME* Start, REFERENCE_TIME* Stop,
                     LONGLONG* frameCount) {
  const HRESULT frames = pSeeking->IsFormatSupported(&TIME_FORMAT_FRAME);
  RETURN_IF_FAILED_TEXT("FAILED in pSeeking->IsFormatSupported( &TIME_FORMAT_FRAME )", frames);
  REFERENCE_TIME Duration = 0;
  if (frames != S_OK) {
    RETURN_IF_FAILED_TEXT("FAILED in pSeeking->GetDuration( &Duration )", pSeeking->GetDuration(&Duration));
    RETURN_IF_FAILED_TEXT(
        "FAILED in pSeeking->SetPositions( &Start, AM_SEEKING_AbsolutePositioning, &Duration, "
        "AM_SEEKING_AbsolutePositioning )",
        pSeeking->SetPositions(Start, AM_SEEKING_AbsolutePositioning, &Duration, AM_SEEKING_AbsolutePositioning));
    *Stop = Duration;
    return S_OK;
  }
  RETURN_IF_FAILED_TEXT("FAILED in pSeeking->SetTimeFormat( &TIME_FORMAT_FRAME )",
                        pSeeking->SetTimeFormat(&TIME_FORMAT_FRAME));
  RETURN_IF_FAILED_TEXT("FAILED in pSeeking->GetDuration( &Duration )", pSeeking->GetDuration(&Duration));
  *frameCount = Duration;
  // A graph that decodes only keyframes, or passes over frames the rate
  // doesn't take, doesn't deliver every frame: its position is the number
  // of the frame being delivered.
  if (options.keyframes || thinned) callback.pSeeking = pSeeking;
  // A negative start sets no lower limit.
  *Start = std::max<LONG>(start, 0);
  if (options.byTime) {
    // A start past what 100 ns units hold is past every frame.
    const double units = options.timeStart * 1e7;
    const REFERENCE_TIME rtStart = units < 9.2e18 ? std::llround(units) : INT64_MAX;
    RETURN_IF_FAILED_TEXT(
        "FAILED in pSeeking->ConvertTimeFormat( &Start, &TIME_FORMAT_FRAME, rtStart, &TIME_FORMAT_MEDIA_TIME )",
        pSeeking->ConvertTimeFormat(Start, &TIME_FORMAT_FRAME, rtStart, &TIME_FORMAT_MEDIA_TIME));
  }
  if (end != 0) {
    *Stop = std::max<REFERENCE_TIME>(end, *Start);
    RETURN_IF_FAILED_TEXT(
        "FAILED in pSeeking->SetPositions( &Start, AM_SEEKING_AbsolutePositioning, &Stop, "
        "AM_SEEKING_AbsolutePositioning )",
        pSeeking->SetPositions(Start, AM_SEEKING_AbsolutePositioning, Stop, AM_SEEKING_AbsolutePositioning));
  } else {
    // No end: the stream plays to its last frame, however many it has.
    *Stop = Duration;
    RETURN_IF_FAILED_TEXT(
        "FAILED in pSeeking->SetPositions( &Start, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning )",
        pSeeking->SetPositions(Start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
  }
  callback.frameNumber = static_cast<LONG>(*Start);
  return S_OK;
}

// Asks the graph's decoder for keyframes only; one without the setting
// decodes every frame, and the callback writes the keyframes among them.
HRESULT AskForKeyframes(IFilterGraph* pGraph) {
  InterfaceHolder<ICodecAPI> pCodec;
  QueryTo(pGraph, &pCodec);
  if (!pCodec) return S_OK;
  VARIANT var{};
  var.vt = VT_BOOL;
  var.boolVal = VARIANT_TRUE;
  const HRESULT hr = pCodec->SetValue(&CODECAPI_AVDecVideoThumbnailGenerationMode, &var);
  if (hr == E_NOTIMPL) return S_OK;
  RETURN_IF_FAILED_TEXT("FAILED in pCodec->SetValue( &CODECAPI_AVDecVideoThumbnailGenerationMode, &var )", hr);
  return S_OK;
}

// Frame files take their names unflushed, each as it is done: the disk
// gets them all at once here, one flush of their file system.
HRESULT FlushFrameFiles(LPCSTR outPattern) {
  const std::string folder = FolderOf(outPattern);
  HANDLE hFolder = CreateFileA(folder.empty() ? "." : folder.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  HRESULT hr = hFolder == INVALID_HANDLE_VALUE ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
  RETURN_IF_FAILED_TEXT(
      "FAILED in CreateFileA( folder, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, "
      "FILE_FLAG_BACKUP_SEMANTICS, NULL )",
      hr);
  if (!FlushFileBuffers(hFolder)) hr = HRESULT_FROM_WIN32(GetLastError());
  CloseHandle(hFolder);
  RETURN_IF_FAILED_TEXT("FAILED in FlushFileBuffers( hFolder )", hr);
  return S_OK;
}

// From the media detector to the end of the wait. The holders release in
// the reverse of their order here, the detector last: it owns the graph.
HRESULT RunExtraction(GrabberCallback& callback, LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end,
                      double dFrameRate, const ExtractionOptions& options) {
  LONGLONG frames = -1;
  // Released last: frames may be in the encoders until the graph is gone.
  InterfaceHolder<IWICImagingFactory> pFactory;
  InterfaceHolder<IMediaDet> pDet;
  InterfaceHolder<IMediaEventSink> pSink;
  InterfaceHolder<ISampleGrabber> pGrabber;
  InterfaceHolder<ISampleGrabberCB> pCB;
  InterfaceHolder<IBaseFilter> pFilter;
  InterfaceHolder<IMediaSeeking> pSeeking;
  InterfaceHolder<IMediaEvent> pEvent;
  InterfaceHolder<IMediaControl> pControl;

  if (callback.pContainer != nullptr) {
    RETURN_IF_FAILED_TEXT(
        "FAILED in CoCreateInstance( CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, "
        "(void**) &pFactory )",
        RequireInterface(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IWICImagingFactory, pFactory.put_void()),
                         pFactory, E_NOINTERFACE));
    callback.pFactory = pFactory.get();
  }
  RETURN_IF_FAILED_TEXT(
      "FAILED in CoCreateInstance( CLSID_MediaDet, NULL, CLSCTX_INPROC_SERVER, IID_IMediaDet, (void**) &pDet )",
      RequireInterface(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, pDet.put_void()),
                       pDet, E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT("FAILED in pDet->put_Filename( T2W( pVideoName ) )", pDet->put_Filename(T2W(pVideoName)));

  bool found = false;
  LONGLONG aspectX = 0;
  LONGLONG aspectY = 0;
  RETURN_IF_FAILED_REPORTED(SelectVideoStream(pDet.get(), &found, &aspectX, &aspectY));
  // No frames to give is a failed extraction.
  if (!found) {
    std::printf("Couldn't find a video stream\r\n");
    return VFW_E_TYPE_NOT_ACCEPTED;
  }

  RETURN_IF_FAILED_TEXT("FAILED in pDet->EnterBitmapGrabMode( 0.0 )", pDet->EnterBitmapGrabMode(0.0));
  RETURN_IF_FAILED_TEXT("FAILED in pDet->GetSampleGrabber( &pGrabber )",
                        RequireInterface(pDet->GetSampleGrabber(pGrabber.put()), pGrabber, E_POINTER));
  pCB = InterfaceHolder<ISampleGrabberCB>(&callback);
  RETURN_IF_FAILED_TEXT(
      "FAILED in pGrabber->QueryInterface( IID_IBaseFilter, (void**) &pFilter )",
      RequireInterface(pGrabber->QueryInterface(IID_IBaseFilter, pFilter.put_void()), pFilter, E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT("FAILED in pGrabber->SetCallback( pCB, 0 )", pGrabber->SetCallback(pCB.get(), 0));
  RETURN_IF_FAILED_TEXT("FAILED in pGrabber->SetOneShot( FALSE )", pGrabber->SetOneShot(FALSE));
  RETURN_IF_FAILED_TEXT("FAILED in pGrabber->SetBufferSamples( FALSE )", pGrabber->SetBufferSamples(FALSE));
  if (options.picture.Sized()) RETURN_IF_FAILED_REPORTED(AskForSize(pGrabber.get(), options.picture, aspectX, aspectY));
  REFERENCE_TIME frameTime = 0;
  RETURN_IF_FAILED_REPORTED(FillCallback(pGrabber.get(), callback, outPattern, start, end, dFrameRate, &frameTime));
  const bool thinned = StatesRate(options, dFrameRate, frameTime);
  if (thinned) RETURN_IF_FAILED_REPORTED(ThinToRate(pGrabber.get(), dFrameRate));

  FILTER_INFO fi;
  std::memset(&fi, 0, sizeof fi);
  RETURN_IF_FAILED_TEXT("FAILED in pFilter->QueryFilterInfo( &fi )", pFilter->QueryFilterInfo(&fi));
  IFilterGraph* pGraph = fi.pGraph;
  if (pGraph == nullptr) return ReportFailure("FAILED in pFilter->QueryFilterInfo( &fi )", E_POINTER);
  // The detector keeps its graph alive until pDet goes; each interface
  // queried from it below holds a reference of its own.
  pGraph->Release();
  QueryTo(pGraph, &pSeeking);
  // Without a sink a lasting write failure can't end the graph: the frames
  // after it are only not written.
  QueryTo(pGraph, &pSink);
  callback.pSink = pSink.get();

  if (options.keyframes) RETURN_IF_FAILED_REPORTED(AskForKeyframes(pGraph));

  REFERENCE_TIME Start = 0;
  REFERENCE_TIME Stop = 0;
  if (pSeeking) {
    RETURN_IF_FAILED_REPORTED(
        SetPlayRange(pSeeking.get(), callback, start, end, thinned, options, &Start, &Stop, &frames));
  }
  RETURN_IF_FAILED_TEXT(
      "FAILED in pGraph->QueryInterface( IID_IMediaEvent, (void**) &pEvent )",
      RequireInterface(pGraph->QueryInterface(IID_IMediaEvent, pEvent.put_void()), pEvent, E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT(
      "FAILED in pGraph->QueryInterface( IID_IMediaControl, (void**) &pControl )",
      RequireInterface(pGraph->QueryInterface(IID_IMediaControl, pControl.put_void()), pControl, E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT("FAILED in pControl->Run( )", pControl->Run());

  const HRESULT waited = WaitForGraph(pControl.get(), pEvent.get(), pSeeking.get(), Start, Stop, kExtractionWait);
  // The frames being written finish while the sink is still there; a graph
  // that a failed wait left running writes its frames itself.
  callback.EndHandOver();
  RETURN_IF_FAILED_REPORTED(waited);
  // The range began after the last frame: nothing was chosen. A graph that
  // does not count frames numbered every one from 0.
  if (callback.framesWritten == 0 && callback.framesNotWritten == 0 && callback.framesDamaged == 0 && !Interrupted()) {
    if (frames < 0) frames = callback.frameNumber;
    std::printf("No frames in the specified range: %s has %lld %s.\r\n", pVideoName, static_cast<long long>(frames),
                frames == 1 ? "frame" : "frames");
    return HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES);
  }
  if (callback.framesWritten > 0) RETURN_IF_FAILED_REPORTED(FlushFrameFiles(outPattern));
  // Complete only with every chosen frame written.
  if (callback.framesNotWritten == 0 && !Interrupted()) std::printf("Frame extraction complete.\r\n");
  return S_OK;
}

}  // namespace

HRESULT ExtractFrames(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate) {
  return ExtractFrames(pVideoName, outPattern, start, end, dFrameRate, ExtractionOptions{});
}

HRESULT ExtractFrames(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate,
                      const ExtractionOptions& options) {
  RETURN_IF_FAILED_REPORTED(CheckNamePattern(outPattern));
  RETURN_IF_FAILED_REPORTED(CheckFrameRate(dFrameRate));
  // An end of 0 sets no limit; frames are numbered from 0.
  if (end != 0 && end <= std::max<LONG>(start, 0)) {
    std::printf("The range %d %d holds no frame: its end must come after its start.\r\n", start, end);
    return E_INVALIDARG;
  }
  if (options.byTime && options.timeEnd != 0.0 && options.timeEnd <= options.timeStart) {
    std::printf("The time range %.15g %.15g holds no frame: its end must come after its start.\r\n", options.timeStart,
                options.timeEnd);
    return E_INVALIDARG;
  }
  GrabberCallback callback;
  RETURN_IF_FAILED_REPORTED(CheckPictureFormat(outPattern, &callback.pContainer));
  if (options.picture.quality != 0) {
    if (!TakesQuality(callback.pContainer)) return RefuseQuality(outPattern);
    callback.quality = options.picture.quality;
  }
  std::printf("Frame extraction from %s.\r\n", pVideoName);
  callback.byTime = options.byTime;
  callback.timeStart = options.timeStart;
  callback.timeEnd = options.timeEnd;
  callback.listFiles = options.manifest != nullptr;
  callback.keyframesOnly = options.keyframes;
  const HRESULT hr = RunExtraction(callback, pVideoName, outPattern, start, end, dFrameRate, options);
  // Read only now: every platform object, the graph's threads with them, is gone.
  HRESULT result = hr;
  if (callback.framesNotWritten > 0) {
    const std::string text = "Frame files not written: " + std::to_string(callback.framesNotWritten) + ", the first " +
                             callback.firstFailedName;
    SetErrorInfo(0, callback.firstFailureReason.get());
    ReportFailure(text.c_str(), callback.firstWriteError);
    if (SUCCEEDED(result)) result = callback.firstWriteError;
  }
  // Written, but not the frames of an undamaged file: the run fails.
  if (callback.framesDamaged > 0) {
    std::printf("Frame files written from damaged data: %d, the first %s\r\n", callback.framesDamaged,
                callback.firstDamagedName);
    if (SUCCEEDED(result)) result = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
  }
  // Whatever ended the run, the files that are there.
  if (options.manifest != nullptr) {
    const HRESULT written = WriteManifest(options.manifest, std::move(callback.manifest));
    if (FAILED(written)) {
      ReportFailure((std::string("The manifest ") + options.manifest + " was not written").c_str(), written);
      if (SUCCEEDED(result)) result = written;
    }
  }
  if (Interrupted()) {
    std::printf("Interrupted: %d frame %s kept.\r\n", callback.framesWritten,
                callback.framesWritten == 1 ? "file" : "files");
    if (SUCCEEDED(result)) result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
  }
  return result;
}
