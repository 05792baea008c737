// Every kind of object the services hand out answers QueryInterface the
// same way: its own interfaces with one identity, and for anything else
// E_NOINTERFACE with the out pointer cleared.
#include "platform/services.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/error_info.h"
#include "host/interface_holder.h"
#include "media/identifiers.h"
#include "platform/detector/media_detector.h"
#include "platform/dib/video_format.h"
#include "platform/editing/capture_graph_builder.h"
#include "platform/editing/group_output_pin.h"
#include "platform/editing/render_engine.h"
#include "platform/editing/timeline.h"
#include "platform/editing/timeline_node.h"
#include "platform/graph/filter_graph.h"
#include "platform/graph/sample_allocator.h"
#include "platform/graph/sample_grabber.h"
#include "platform/imaging/bitmap_encoder.h"
#include "platform/imaging/imaging_factory.h"
#include "platform/mux/avi_writer.h"
#include "platform/mux/file_mux.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

// Its name in the table below is in no row's answers, so each kind of object has to refuse it;
// this catches a QueryInterface that says yes to identifiers it does not know.
const IID kUnknownIid = {0x4b616472, 0x6f7f, 0x0000, {0, 0, 0, 0, 0, 0, 0, 9}};

// The name does two jobs: it is looked up in a row's answers and it labels a failure. It has to
// match the spelling there exactly.
struct NamedIid {
  const char* name;
  const IID* iid;
};

// Each object is asked for every entry, so the track, for example, must answer 3 of the 28 and
// refuse the other 25. A name that stands in a row's answers but not here is never asked for, and
// nothing reports it; a new interface therefore needs an entry here as well as in its rows.
const NamedIid kIids[] = {
    {"IUnknown", &IID_IUnknown},
    {"IBaseFilter", &IID_IBaseFilter},
    {"IMediaSeeking", &IID_IMediaSeeking},
    {"IMediaControl", &IID_IMediaControl},
    {"IMediaEvent", &IID_IMediaEvent},
    {"ICaptureGraphBuilder2", &IID_ICaptureGraphBuilder2},
    {"IMediaDet", &IID_IMediaDet},
    {"ISampleGrabber", &IID_ISampleGrabber},
    {"ISampleGrabberCB", &IID_ISampleGrabberCB},
    {"IAMTimeline", &IID_IAMTimeline},
    {"IAMTimelineObj", &IID_IAMTimelineObj},
    {"IAMTimelineGroup", &IID_IAMTimelineGroup},
    {"IAMTimelineComp", &IID_IAMTimelineComp},
    {"IAMTimelineTrack", &IID_IAMTimelineTrack},
    {"IAMTimelineSrc", &IID_IAMTimelineSrc},
    {"IRenderEngine", &IID_IRenderEngine},
    {"IFilterGraph", &IID_IFilterGraph},
    {"IGraphBuilder", &IID_IGraphBuilder},
    {"IPin", &IID_IPin},
    {"IMediaSample", &IID_IMediaSample},
    {"IMemAllocator", &IID_IMemAllocator},
    {"IErrorInfo", &IID_IErrorInfo},
    {"IWICImagingFactory", &IID_IWICImagingFactory},
    {"IWICBitmapEncoder", &IID_IWICBitmapEncoder},
    {"IWICBitmapFrameEncode", &IID_IWICBitmapFrameEncode},
    {"IWICBitmapSource", &IID_IWICBitmapSource},
    {"IStream", &IID_IStream},
    {"an identifier nobody answers", &kUnknownIid},
};

// The object's identity: what it answers for IUnknown, without a reference.
IUnknown* Identity(IUnknown* object) {
  // COM requires one pointer for IUnknown from whichever interface of an object is asked. The
  // holder gives the reference back on return, so the result serves for comparing only, while the
  // caller still holds the object.
  InterfaceHolder<IUnknown> unknown;
  if (FAILED(QueryTo(object, &unknown))) return nullptr;
  return unknown.get();
}

TEST(ServicesTest, EveryObjectAnswersItsInterfacesAndClearsTheAnswerForOthers) {
  // Declared first, so destroyed last: the writer of out.avi goes before the folder does.
  kadro_test::TempFolder folder;
  const VIDEOINFOHEADER format = Rgb24Format(16, 8, 0);
  InterfaceHolder<FilterGraph> graph;
  graph.Attach(FilterGraph::Create());
  std::shared_ptr<AviWriter> writer;
  ASSERT_EQ(AviWriter::Create(folder.Path("out.avi"), &writer), S_OK);
  // The render engine takes an opener when it is made; this one fails, so no window can come of
  // the test.
  const ScreenOpener noScreen = [](std::shared_ptr<Renderer>*) { return E_FAIL; };

  const struct {
    const char* what;
    // Several rows cast to one interface first: a class with more than one interface has more than
    // one IUnknown base, and the conversion to IUnknown* would be ambiguous.
    std::function<IUnknown*()> make;  // an object with one reference
    // Complete, not a selection: any interface in kIids left out here must be refused.
    std::set<std::string> answers;
  } cases[] = {
      {"filter graph",
       [] { return static_cast<IGraphBuilder*>(FilterGraph::Create()); },
       {"IUnknown", "IFilterGraph", "IGraphBuilder", "IMediaControl", "IMediaEvent", "IMediaSeeking"}},
      {"sample grabber",
       [&] { return static_cast<ISampleGrabber*>(SampleGrabber::Create(format, graph.get())); },
       {"IUnknown", "ISampleGrabber", "IBaseFilter"}},
      {"sample allocator",
       [] {
         return SampleAllocator::Create(DibFormat{16, 8, 24}, Orientation{});
       },
       {"IUnknown", "IMemAllocator"}},
      {"media sample",
       [] {
         // The sample keeps its allocator.
         InterfaceHolder<SampleAllocator> allocator;
         allocator.Attach(SampleAllocator::Create(DibFormat{16, 8, 24}, Orientation{}));
         ALLOCATOR_PROPERTIES request = {1, 0, 1, 0};
         ALLOCATOR_PROPERTIES actual;
         IMediaSample* sample = nullptr;
         // An allocator hands out buffers only once committed, and its properties come before
         // that. If a step fails, the sample stays null and the row stops at the check on the
         // object.
         if (SUCCEEDED(allocator->SetProperties(&request, &actual)) && SUCCEEDED(allocator->Commit())) {
           allocator->GetBuffer(&sample, nullptr, nullptr, 0);
         }
         return sample;
       },
       {"IUnknown", "IMediaSample", "IWICBitmapSource"}},
      {"imaging factory", [] { return ImagingFactory::Create(); }, {"IUnknown", "IWICImagingFactory"}},
      {"picture encoder", [] { return BitmapEncoder::Create(PictureCodec::kPng); }, {"IUnknown", "IWICBitmapEncoder"}},
      {"picture frame encoder",
       [] {
         InterfaceHolder<BitmapEncoder> encoder;
         encoder.Attach(BitmapEncoder::Create(PictureCodec::kJpeg));
         return BitmapFrameEncode::Create(encoder.get(), PictureCodec::kJpeg);
       },
       {"IUnknown", "IWICBitmapFrameEncode"}},
      {"media detector", [] { return MediaDetector::Create(); }, {"IUnknown", "IMediaDet"}},
      {"render engine", [&] { return RenderEngine::Create(noScreen); }, {"IUnknown", "IRenderEngine"}},
      {"timeline", [] { return Timeline::Create(); }, {"IUnknown", "IAMTimeline"}},
      {"group",
       [] { return static_cast<IAMTimelineObj*>(TimelineNode::Create(TIMELINE_MAJOR_TYPE_GROUP)); },
       {"IUnknown", "IAMTimelineObj", "IAMTimelineGroup", "IAMTimelineComp"}},
      {"track",
       [] { return static_cast<IAMTimelineObj*>(TimelineNode::Create(TIMELINE_MAJOR_TYPE_TRACK)); },
       {"IUnknown", "IAMTimelineObj", "IAMTimelineTrack"}},
      {"source",
       [] { return static_cast<IAMTimelineObj*>(TimelineNode::Create(TIMELINE_MAJOR_TYPE_SOURCE)); },
       {"IUnknown", "IAMTimelineObj", "IAMTimelineSrc"}},
      {"capture graph builder", [] { return CaptureGraphBuilder::Create(); }, {"IUnknown", "ICaptureGraphBuilder2"}},
      {"AVI multiplexer", [&] { return FileMux::Create(graph.get(), writer); }, {"IUnknown", "IBaseFilter"}},
      {"group output pin",
       [&] {
         return GroupOutputPin::Create(std::make_shared<GroupOutput>(DibFormat{16, 8, 24}, 25.0));
       },
       {"IUnknown", "IPin"}},
      {"error information",
       [] {
         // The object is reached through the thread's error information: GetErrorInfo takes it
         // from the thread and passes its reference to the caller.
         host::FailWithDescription(E_FAIL, "a reason");
         IErrorInfo* info = nullptr;
         GetErrorInfo(0, &info);
         return info;
       },
       {"IUnknown", "IErrorInfo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InterfaceHolder<IUnknown> object;
    // Attach takes over the one reference that make returned, without adding another.
    object.Attach(c.make());
    ASSERT_TRUE(object);
    IUnknown* const identity = Identity(object.get());
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    for (const NamedIid& asked : kIids) {
      SCOPED_TRACE(asked.name);
      // Starting from null, an object that left the pointer untouched on refusal would pass
      // unnoticed.
      void* answer = &folder;  // anything but null
      const HRESULT hr = object->QueryInterface(*asked.iid, &answer);
      if (c.answers.count(asked.name) == 0) {
        EXPECT_EQ(hr, E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
        continue;
      }
      ASSERT_EQ(hr, S_OK);
      InterfaceHolder<IUnknown> answered;
      // A COM interface begins with IUnknown's methods, so the untyped answer can be held as one;
      // the holder gives back the reference that QueryInterface added.
      answered.Attach(static_cast<IUnknown*>(answer));
      ASSERT_TRUE(answered);
      // The interfaces of one object may lie at different addresses, so the pointers themselves
      // are not compared but what each answers for IUnknown.
      EXPECT_EQ(Identity(answered.get()), identity);
    }
  }
}

}  // namespace
}  // namespace platform
